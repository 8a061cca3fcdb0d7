// Program start-up: logger, window and OpenGL ES context, GL entry points, the mixer and its
// audio thread, the game, and then the frame loop until the window is closed.
#pragma once

#include <cstdint>
#include <string_view>

namespace druvel::platform {

[[noreturn]] void run(std::string_view title, std::uint32_t width, std::uint32_t height);

} // namespace druvel::platform
