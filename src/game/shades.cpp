/*
 * Derives a room's four colours from a single hue by pairing it with a fixed table of saturations
 * and values and converting each pair to 8-bit RGB. The work is plain arithmetic without shared
 * state, and channels stay in floating point until to_byte rounds them at the end.
 */
#include "game/shades.hpp"

#include "game/portable_math.hpp"

#include <algorithm>
#include <cmath>

namespace druvel::game {

namespace {

std::uint8_t to_byte(float channel)
{
    const float scaled = round_half_away(channel * 255.0f);
    // Clamped before the cast, because converting a float outside the byte's range is undefined.
    return static_cast<std::uint8_t>(std::clamp(scaled, 0.0f, 255.0f));
}

struct SaturationValue {
    float saturation;
    float value;
};
constexpr std::array<SaturationValue, 4> shade_levels{
    {{0.21f, 0.70f}, {0.35f, 0.60f}, {0.36f, 0.47f}, {0.42f, 0.30f}}};

} // namespace

Rgb hsv_to_rgb(float hue, float saturation, float value)
{
    const float c = value * saturation;
    // Wraps the hue into one turn and splits it into six sectors: -30 becomes 330, so h is 5.5 and
    // the last branch applies.
    const float h = (hue - 360.0f * std::floor(hue / 360.0f)) / 60.0f;
    const float x = c * (1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f));
    const float m = value - c;
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    if (h < 1.0f) {
        r = c, g = x;
    } else if (h < 2.0f) {
        r = x, g = c;
    } else if (h < 3.0f) {
        g = c, b = x;
    } else if (h < 4.0f) {
        g = x, b = c;
    } else if (h < 5.0f) {
        r = x, b = c;
    } else {
        r = c, b = x;
    }
    return {to_byte(r + m), to_byte(g + m), to_byte(b + m)};
}

std::array<Rgb, 4> shades_for_hue(float hue)
{
    std::array<Rgb, 4> shades;
    for (std::size_t i = 0; i < shades.size(); ++i)
        shades[i] = hsv_to_rgb(hue, shade_levels[i].saturation, shade_levels[i].value);
    return shades;
}

} // namespace druvel::game
