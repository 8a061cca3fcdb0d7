// The four shades of a room's colour, light to dark: C0 the background and previews' open cells,
// C1 the walls, C2 the dust, edge walls and blocks in previews, C3 the previews' frames. They come
// from the room's hue through an HSV to RGB conversion in single precision.
#pragma once

#include <array>
#include <cstdint>

namespace druvel::game {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend constexpr bool operator==(Rgb, Rgb) = default;
};

// HSV to 8-bit RGB: hue in degrees, saturation and value in 0..1. Channels are rounded to the
// nearest integer with halves away from zero (several shades land exactly on .5 in f32).
Rgb hsv_to_rgb(float hue, float saturation, float value);

// C0..C3 for a hue in degrees.
std::array<Rgb, 4> shades_for_hue(float hue);

} // namespace druvel::game
