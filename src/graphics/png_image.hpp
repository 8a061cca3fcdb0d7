// Decoding a PNG held in memory (any of its colour types and depths) into 8-bit RGBA pixels,
// rows top first, and encoding such pixels again, through libpng's simplified API.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace druvel::graphics {

struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels; // width * height * 4 bytes: r, g, b, a
};

// Fails with libpng's own message when the bytes are not a PNG it can decode.
std::expected<RgbaImage, std::string> decode_png(std::span<const std::uint8_t> encoded);

// The image as a PNG file's bytes (8-bit RGBA), or libpng's message when it cannot encode it.
std::expected<std::vector<std::uint8_t>, std::string> encode_png(const RgbaImage& image);

} // namespace druvel::graphics
