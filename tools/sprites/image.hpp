// An 8-bit RGBA picture held in memory, rows top first, and the few operations the sprite tool
// needs on it: reading and writing single pixels, and copying one picture into another.
#pragma once

#include <cstdint>
#include <vector>

namespace druvel::sprites {

struct Rgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;
    friend constexpr bool operator==(Rgba, Rgba) = default;
};

struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba; // width * height * 4 bytes

    Image() = default;
    Image(std::uint32_t w, std::uint32_t h, Rgba fill = {});

    Rgba at(std::uint32_t x, std::uint32_t y) const;
    void set(std::uint32_t x, std::uint32_t y, Rgba color);
};

// Copies `source` into `target` with its top-left pixel at (x, y), each pixel enlarged to a
// `scale` by `scale` square. Transparent pixels are skipped; others replace what is there.
void stamp(Image& target, const Image& source, std::uint32_t x, std::uint32_t y, std::uint32_t scale);

// The part of `source` from (x, y), `w` by `h` pixels.
Image crop(const Image& source, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h);

} // namespace druvel::sprites
