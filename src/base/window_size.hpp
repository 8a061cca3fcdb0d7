// The game's window: a fixed client area of 675 x 675 (logical units, which are pixels on an
// unscaled display). Drawing always fills 675 x 675 pixels; the game's own pixel coordinates
// (cursor, speaker button) assume it.
#pragma once

#include <cstdint>

namespace druvel::base {

inline constexpr std::uint32_t window_size = 675;
inline constexpr float window_pixels = static_cast<float>(window_size);

} // namespace druvel::base
