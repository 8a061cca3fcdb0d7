// Encodes pixels as a PNG in memory, in any of libpng's simplified formats, so tests can feed
// the atlas every kind of image it may meet.
#pragma once

#include <png.h>

#include <cstdint>
#include <span>
#include <vector>

namespace druvel::test {

// `pixels`: rows top first in `format` (PNG_FORMAT_RGBA, PNG_FORMAT_GRAY, ...). For a colour-map
// format, `pixels` are indexes into `colormap` (entries in the format's colour layout).
std::vector<std::uint8_t> encode_png(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                     std::uint32_t height, png_uint_32 format,
                                     std::span<const std::uint8_t> colormap = {});

} // namespace druvel::test
