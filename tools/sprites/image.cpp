/*
 * Keeps pixels in one flat byte array, four bytes each, and finds a pixel by the same formula for
 * reading and writing. Enlarging and cropping go through those two accessors pixel by pixel, so
 * they share the bounds asserts and clip nothing: the caller must choose regions that fit.
 */
#include "image.hpp"

#include <cassert>
#include <cstddef>

namespace druvel::sprites {

Image::Image(std::uint32_t w, std::uint32_t h, Rgba fill) : width(w), height(h), rgba(std::size_t{w} * h * 4)
{
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            set(x, y, fill);
}

Rgba Image::at(std::uint32_t x, std::uint32_t y) const
{
    assert(x < width && y < height);
    // With width 16, pixel (3, 2) starts at byte (2 * 16 + 3) * 4 = 140.
    const std::size_t i = (std::size_t{y} * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

void Image::set(std::uint32_t x, std::uint32_t y, Rgba color)
{
    assert(x < width && y < height);
    const std::size_t i = (std::size_t{y} * width + x) * 4;
    rgba[i] = color.r;
    rgba[i + 1] = color.g;
    rgba[i + 2] = color.b;
    rgba[i + 3] = color.a;
}

void stamp(Image& target, const Image& source, std::uint32_t x, std::uint32_t y, std::uint32_t scale)
{
    for (std::uint32_t sy = 0; sy < source.height; ++sy) {
        for (std::uint32_t sx = 0; sx < source.width; ++sx) {
            const Rgba color = source.at(sx, sy);
            if (color.a == 0) continue;
            // At scale 3, source pixel (2, 1) fills x + 6 to x + 8 and y + 3 to y + 5.
            for (std::uint32_t dy = 0; dy < scale; ++dy)
                for (std::uint32_t dx = 0; dx < scale; ++dx)
                    target.set(x + sx * scale + dx, y + sy * scale + dy, color);
        }
    }
}

Image crop(const Image& source, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h)
{
    Image part(w, h);
    for (std::uint32_t py = 0; py < h; ++py)
        for (std::uint32_t px = 0; px < w; ++px)
            part.set(px, py, source.at(x + px, y + py));
    return part;
}

} // namespace druvel::sprites
