/*
 * Pins exact 8-bit colours for the four shades made from one hue, and separately for the HSV
 * conversion at full saturation and value.
 */
#include "game/shades.hpp"

#include <gtest/gtest.h>

namespace druvel::game {
namespace {

TEST(RoomShades, BlueAndRedGiveTheirKnownColors)
{
    // Blue's C0 blue channel is 178.5 in f32: halves must round away from zero.
    EXPECT_EQ(shades_for_hue(225.0f),
              (std::array<Rgb, 4>{Rgb{141, 150, 179}, Rgb{99, 113, 153}, Rgb{77, 87, 120}, Rgb{44, 52, 77}}));
    EXPECT_EQ(shades_for_hue(0.0f),
              (std::array<Rgb, 4>{Rgb{179, 141, 141}, Rgb{153, 99, 99}, Rgb{120, 77, 77}, Rgb{77, 44, 44}}));
}

TEST(RoomShades, EverySectorOfTheHueCircle)
{
    // Multiples of 60 sit where sectors meet; 360 and -60 must wrap to the colours of 0 and 300.
    // At 30, green is 0.5 * 255 = 127.5, which must round to 128.
    const struct {
        float hue;
        Rgb expected;
    } cases[] = {
        {0.0f, {255, 0, 0}},     {60.0f, {255, 255, 0}},  {120.0f, {0, 255, 0}},
        {180.0f, {0, 255, 255}}, {240.0f, {0, 0, 255}},   {300.0f, {255, 0, 255}},
        {360.0f, {255, 0, 0}},   {-60.0f, {255, 0, 255}}, {30.0f, {255, 128, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hsv_to_rgb(c.hue, 1.0f, 1.0f), c.expected) << c.hue;
}

} // namespace
} // namespace druvel::game
