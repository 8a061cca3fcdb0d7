#include "platform/sdl/frame_pacing.hpp"

#include <algorithm>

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

PacingChange frame_shown(FramePacer& pacer, Clock::time_point started, Clock::time_point now)
{
    pacer.last_frame = now;
    pacer.held_frames = now - started >= held_frame_time ? pacer.held_frames + 1 : 0;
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

namespace {

// Waits for an event until `frame_time`, for `hidden_wait` at most, or sleeps the rest of a
// millisecond; draws once the time has come.
PacedStep wait_for(Clock::time_point frame_time, Clock::time_point now)
{
    if (now >= frame_time) return DrawFrame{};
    const auto whole_milliseconds = std::chrono::floor<std::chrono::milliseconds>(frame_time - now);
    if (whole_milliseconds.count() > 0) return WaitForEvent{std::min(whole_milliseconds, hidden_wait)};
    return SleepUntil{frame_time};
}

} // namespace

PacedStep next_step(const FramePacer& pacer, WindowSight sight, Clock::time_point now)
{
    if (sight.hidden) return WaitForEvent{hidden_wait};
    if (pacer.held_frames >= held_frames_in_a_row && !sight.focused)
        return wait_for(pacer.last_frame + unseen_frame_interval, now);
    if (!pacer.game_waits) return DrawFrame{};
    return wait_for(pacer.next_frame, now);
}

} // namespace druvel::platform
