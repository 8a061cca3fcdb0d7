#include "platform/sdl/frame_pacing.hpp"

namespace druvel::platform {

Clock::duration refresh_period(int refresh_hz)
{
    const int hz = refresh_hz > 0 ? refresh_hz : assumed_refresh_hz;
    return Clock::duration(std::chrono::seconds(1)) / hz;
}

FramePacer start_pacing(std::optional<int> accepted_interval, Clock::duration period, Clock::time_point now)
{
    return FramePacer{.period = period,
                      .game_waits = !accepted_interval.has_value(),
                      .next_frame = now,
                      .check_since = now,
                      .frames_since_check = 0};
}

Clock::time_point next_frame_time(Clock::time_point previous, Clock::time_point now, Clock::duration period)
{
    const Clock::time_point next = previous + period;
    if (now <= next) return next;
    // Whole periods from `previous` up to `now`, rounded up.
    const auto periods = (now - previous + period - Clock::duration(1)) / period;
    return previous + periods * period;
}

PacingChange frame_shown(FramePacer& pacer, Clock::time_point now)
{
    if (pacer.game_waits) {
        pacer.next_frame = next_frame_time(pacer.next_frame, now, pacer.period);
        return PacingChange::None;
    }
    // Each check counts the frames shown within its own periods; a frame after them begins the next.
    if (now - pacer.check_since >= sync_check_periods * pacer.period) {
        pacer.check_since = now;
        pacer.frames_since_check = 0;
    }
    ++pacer.frames_since_check;
    if (pacer.frames_since_check <= sync_check_most_frames) return PacingChange::None;
    pacer.game_waits = true;
    pacer.next_frame = next_frame_time(now, now, pacer.period);
    return PacingChange::GameWaits;
}

PacedStep next_step(const FramePacer& pacer, bool window_hidden, Clock::time_point now)
{
    if (window_hidden) return WaitForEvent{hidden_wait};
    if (!pacer.game_waits || now >= pacer.next_frame) return DrawFrame{};
    const auto whole_milliseconds = std::chrono::floor<std::chrono::milliseconds>(pacer.next_frame - now);
    if (whole_milliseconds.count() > 0) return WaitForEvent{whole_milliseconds};
    return SleepUntil{pacer.next_frame};
}

} // namespace druvel::platform
