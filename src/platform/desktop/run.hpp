// Program start-up: logger, window and OpenGL ES context, GL entry points, the mixer and its
// audio thread, the game, and then the frame loop until the window is closed.
#pragma once

#include "game/room.hpp"
#include "platform/desktop/command_line.hpp"

#include <cstdint>
#include <string_view>

namespace druvel::platform {

// Plays as `options` ask: frames as many as the machine can draw, or in step with the display and
// none while the window is hidden (`--vsync`, see frame_pacing.hpp); the run recorded to a file,
// or a recorded run played first; in `rooms` (the built-in ones or a world's). A recording that
// cannot be made or a replay that cannot be played is fatal before the window opens.
[[noreturn]] void run(std::string_view title, std::uint32_t width, std::uint32_t height,
                      const PlayOptions& options, const game::RoomMap& rooms);

} // namespace druvel::platform
