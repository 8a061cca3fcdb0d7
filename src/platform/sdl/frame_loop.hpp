// The frame loop's state and one frame of it: the game advances in fixed steps of 1/60 s that
// follow the real clock, with at most 1/12 s of real time taken into account per frame, then
// the frame is drawn once, presented, and released GL objects are deleted.
//
// It is a template so that tests can drive it with their own window, game and GL stand-ins and
// an injected clock; the game runs it with the SDL window, the `Game` and the `GlContext`.
// What it calls is found next to those types: update(game, records), draw_frame(window, game, gl),
// present(window) and gl.collect_garbage().
#pragma once

#include "game/input_event.hpp"
#include "game/time_step.hpp"
#include "platform/sdl/step_input.hpp"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

namespace druvel::platform {

using Clock = std::chrono::steady_clock;

// Single-precision constants whose exact bits the timing depends on.
inline constexpr float step_seconds = game::dt; // the game's one update step, 1/60 s
inline constexpr float negative_step_seconds = -game::dt;
inline constexpr float accumulator_cap_seconds = 0.083333336f; // 1/12 s
inline constexpr float microseconds_per_second = 1000000.0f;
static_assert(std::bit_cast<std::uint32_t>(step_seconds) == 0x3C888889);
static_assert(std::bit_cast<std::uint32_t>(negative_step_seconds) == 0xBC888889);
static_assert(std::bit_cast<std::uint32_t>(accumulator_cap_seconds) == 0x3DAAAAAB);
static_assert(std::bit_cast<std::uint32_t>(microseconds_per_second) == 0x49742400);

template <class Window, class Game, class Gl> struct FrameLoop {
    Window window;
    std::vector<game::InputEvent> new_input{};     // records made since the last frame
    Clock::time_point last_frame;                  // when the previous frame began
    std::vector<game::InputEvent> pending_input{}; // records not yet handed to an update step
    Game game;
    float accumulator = 0.0f; // real time not yet simulated, seconds
    Gl gl;
    StepInput steps{}; // the player's records, or a replay's; and a recording, if any
};

// Elapsed real time as seconds in f32, counted in whole microseconds (anything finer is dropped).
inline float frame_seconds(Clock::duration elapsed)
{
    const std::int64_t microseconds = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
    return static_cast<float>(microseconds) / microseconds_per_second;
}

// One frame, begun at `now`.
template <class Window, class Game, class Gl>
void run_frame(FrameLoop<Window, Game, Gl>& loop, Clock::time_point now)
{
    const Clock::duration elapsed = now - loop.last_frame;
    loop.last_frame = now;
    loop.pending_input.insert(loop.pending_input.end(), loop.new_input.begin(), loop.new_input.end());

    const float dt = frame_seconds(elapsed);
    // After a stall the game goes on from where it was instead of racing to catch up.
    loop.accumulator = std::min(loop.accumulator + dt, accumulator_cap_seconds);
    while (loop.accumulator > step_seconds) {
        // The first due step takes every record not yet consumed; the others get none.
        update(loop.game, loop.steps.next_step(loop.pending_input));
        loop.accumulator = loop.accumulator + negative_step_seconds;
        loop.pending_input.clear();
    }

    draw_frame(loop.window, loop.game, loop.gl);
    loop.new_input.clear();
    present(loop.window);
    loop.gl.collect_garbage();
}

// Plays `replay` from the start of a run, whatever the player was doing: the run is put back at
// its start, and records not yet taken are dropped.
template <class Window, class Game, class Gl>
void play_from_start(FrameLoop<Window, Game, Gl>& loop, game::Replay replay)
{
    restart_run(loop.game);
    loop.pending_input.clear();
    loop.new_input.clear();
    loop.steps.play(std::move(replay));
}

} // namespace druvel::platform
