// Writes a Windows icon file (.ico) holding one picture per size, in the form every Windows since
// XP and every icon reader understands: sizes below 256 as 32-bit BGRA bitmaps with their 1-bit
// transparency mask, 256 as a PNG. The same pictures always give the same bytes.
#pragma once

#include "image.hpp"

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace druvel::sprites {

// The pictures must be square, 1 to 256 pixels on a side; they are stored in the order given.
std::expected<std::vector<std::uint8_t>, std::string> encode_ico(std::span<const Image> pictures);

} // namespace druvel::sprites
