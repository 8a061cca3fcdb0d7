// When frames are drawn in step with the display (`druvel --vsync`), and who waits for it.
//
// The game asks the driver for adaptive vertical sync, then plain vertical sync. A driver that
// accepts neither, or accepts and still presents frames far faster than the display refreshes
// (Mesa under Xvfb accepts plain sync through EGL and ignores it), leaves the waiting to the game:
// it then sleeps until the next frame time of the display's refresh rate. While the window is
// hidden or minimised nothing is drawn and the game sleeps until an event comes. The fixed update
// steps are those of every frame (frame_loop.hpp); only when frames are drawn changes.
#pragma once

#include "platform/sdl/frame_loop.hpp"

#include <chrono>
#include <optional>
#include <variant>

namespace druvel::platform {

// Swap intervals as SDL_GL_SetSwapInterval takes them.
inline constexpr int adaptive_vertical_sync = -1; // wait for the display, unless the frame is late
inline constexpr int vertical_sync = 1;           // wait for the display

// The refresh rate assumed where the display does not tell its own (Xvfb reports none).
inline constexpr int assumed_refresh_hz = 60;

// How the driver's vertical sync is checked: a driver that waits presents at most one frame a
// refresh period, so more than `sync_check_most_frames` frames within `sync_check_periods` periods
// (half a second at 60 Hz) show that it does not. The fifth above one a period leaves room for
// the frames a driver queues without waiting at the start.
inline constexpr int sync_check_periods = 30;
inline constexpr int sync_check_most_frames = 36;

// How long a hidden window's game sleeps at most while no event comes. Any event, the close
// request among them, ends the sleep at once; the bound caps how long a change that does not wake
// the main thread (an X event that the close watcher read off the connection first) waits to be
// seen. Each wake-up is a pass over SDL's event sources, so the hidden game wakes ten times a
// second at most.
inline constexpr std::chrono::milliseconds hidden_wait{100};

// A Wayland window the compositor holds frames back from, which SDL 2.26 cannot tell is hidden
// (docs/workarounds.md): `held_frames_in_a_row` frames of `held_frame_time` or more while out of
// focus; the game then draws once every `unseen_frame_interval`, or at once on an event. The count
// in a row keeps a single slow frame on a busy machine from pausing the game.
inline constexpr std::chrono::milliseconds held_frame_time{80};
inline constexpr int held_frames_in_a_row = 3;
inline constexpr std::chrono::seconds unseen_frame_interval{1};

// The refresh period of a display of `refresh_hz` hertz; of 60 Hz where the rate is unknown (SDL
// reports 0 then).
Clock::duration refresh_period(int refresh_hz);

// Asks for adaptive vertical sync, then for plain vertical sync, through `set_interval`, which
// answers as SDL_GL_SetSwapInterval does (0 when the driver accepted the interval). Returns the
// interval accepted, or nothing when the driver accepted neither.
template <class SetInterval> std::optional<int> ask_for_vertical_sync(SetInterval&& set_interval)
{
    for (const int interval : {adaptive_vertical_sync, vertical_sync})
        if (set_interval(interval) == 0) return interval;
    return std::nullopt;
}

struct FramePacer {
    Clock::duration period{};        // the display's refresh period
    bool game_waits = false;         // the driver does not wait for the display: the game does
    Clock::time_point next_frame{};  // when the game waits, the next frame's time
    Clock::time_point check_since{}; // while the driver is trusted, when the current check began
    int frames_since_check = 0;      // frames shown since then
    Clock::time_point last_frame{};  // when the last frame was shown
    int held_frames = 0;             // frames in a row that took `held_frame_time` or longer
};

// Pacing from `now` on: the driver is trusted (and checked) when it accepted an interval, and the
// game waits itself when it accepted none.
FramePacer start_pacing(std::optional<int> accepted_interval, Clock::duration period, Clock::time_point now);

// The first frame time that is a whole number of periods (one at least) after `previous` and not
// before `now`: a frame drawn late, or after the window was hidden for a while, is followed by the
// next frame time of the same rhythm, never by a burst of frames that catch up.
Clock::time_point next_frame_time(Clock::time_point previous, Clock::time_point now, Clock::duration period);

// Whether the game has just taken the waiting over from the driver.
enum class PacingChange { None, GameWaits };

// Notes a frame begun at `started` and shown at `now`: schedules the game's next frame, or checks
// the driver's waiting, and counts the frames the compositor held back.
PacingChange frame_shown(FramePacer& pacer, Clock::time_point started, Clock::time_point now);

// What the event loop does next, once it has taken every waiting event.
struct DrawFrame {};
struct WaitForEvent { // sleep until an event comes, for `timeout` at most
    std::chrono::milliseconds timeout;
};
struct SleepUntil { // the rest of a wait that is shorter than a millisecond, the unit of event waits
    Clock::time_point until;
};
using PacedStep = std::variant<DrawFrame, WaitForEvent, SleepUntil>;

// What the game knows of its window: hidden or minimised, and whether it has the keyboard focus.
struct WindowSight {
    bool hidden = false;
    bool focused = true;
};

PacedStep next_step(const FramePacer& pacer, WindowSight sight, Clock::time_point now);

} // namespace druvel::platform
