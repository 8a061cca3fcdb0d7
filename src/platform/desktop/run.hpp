// Program start-up: logger, window and OpenGL ES context, GL entry points, the mixer and its
// audio thread, the game, and then the frame loop until the window is closed.
#pragma once

#include <cstdint>
#include <string_view>

namespace druvel::platform {

// How often frames are drawn: as many as the machine can draw, or in step with the display and
// none while the window is hidden (`--vsync`, see frame_pacing.hpp).
enum class FrameRate { AsManyAsPossible, InStepWithDisplay };

[[noreturn]] void run(std::string_view title, std::uint32_t width, std::uint32_t height,
                      FrameRate frame_rate);

} // namespace druvel::platform
