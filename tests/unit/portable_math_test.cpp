// The game's own rounding, sine and cosine: checked against exact results (long double, rounded
// once to float) over every angle the dust can be given, and at the edges where the C runtimes
// were seen to disagree.
#include "game/portable_math.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace druvel::game {
namespace {

std::uint32_t bits(float value)
{
    return std::bit_cast<std::uint32_t>(value);
}

float from_bits(std::uint32_t value)
{
    return std::bit_cast<float>(value);
}

TEST(PortableTrig, EveryDustAngleIsCorrectlyRounded)
{
    if constexpr (std::numeric_limits<long double>::digits < 64) GTEST_SKIP() << "no extended long double";
    // The dust's angle is uniform(45, 135) degrees, 23 random bits of mantissa, times the game's
    // degrees-to-radians factor: all 2^23 of them.
    long sin_off = 0;
    long cos_off = 0;
    float first_off = 0.0f;
    for (std::uint32_t mantissa = 0; mantissa < (1u << 23); ++mantissa) {
        const float degrees = (from_bits(mantissa | 0x3f800000u) - 1.0f) * 90.0f + 45.0f;
        const float angle = degrees * 0.017453292f;
        const long double exact = angle;
        const bool sin_wrong = bits(portable_sin(angle)) != bits(static_cast<float>(std::sin(exact)));
        const bool cos_wrong = bits(portable_cos(angle)) != bits(static_cast<float>(std::cos(exact)));
        if ((sin_wrong || cos_wrong) && sin_off + cos_off == 0) first_off = angle;
        sin_off += sin_wrong;
        cos_off += cos_wrong;
    }
    EXPECT_EQ(sin_off, 0) << "first at " << first_off;
    EXPECT_EQ(cos_off, 0) << "first at " << first_off;
}

TEST(PortableTrig, QuartersSignsAndKnownValues)
{
    struct Case {
        std::uint32_t angle;
        std::uint32_t sin;
        std::uint32_t cos;
    };
    const Case cases[] = {
        {0x00000000, 0x00000000, 0x3f800000}, // 0: sin 0, cos 1
        {0x80000000, 0x80000000, 0x3f800000}, // -0 keeps its sign in the sine
        {0x3f490fdb, 0x3f3504f3, 0x3f3504f3}, // pi/4
        {0x3fc90fdb, 0x3f800000, 0xb33bbd2e}, // pi/2 as a float: cos is -4.371139e-08
        {0x40490fdb, 0xb3bbbd2e, 0xbf800000}, // pi as a float
        {0xc0490fdb, 0x33bbbd2e, 0xbf800000}, // -pi
        {0x40c90fdb, 0x343bbd2e, 0x3f800000}, // 2 pi
        // Dust angles where glibc's cosf is one unit off.
        {0x3f490fee, 0x3f350501, 0x3f3504e6},
        {0x3f491006, 0x3f350512, 0x3f3504d5},
    };
    for (const Case& c : cases) {
        const float angle = from_bits(c.angle);
        EXPECT_EQ(bits(portable_sin(angle)), c.sin) << "sin " << angle;
        EXPECT_EQ(bits(portable_cos(angle)), c.cos) << "cos " << angle;
    }
}

TEST(RoundHalfAway, EdgesOfHalves)
{
    struct Case {
        float value;
        float rounded;
    };
    const Case cases[] = {
        {0.49999997f, 0.0f}, // the float just below a half (MinGW-w64's roundf gives 1)
        {0.5f, 1.0f},
        {-0.5f, -1.0f},
        {1.5f, 2.0f},
        {2.5f, 3.0f},
        {-2.5f, -3.0f},
        {254.5f, 255.0f},
        {254.49998f, 254.0f},
        {8388607.5f, 8388608.0f}, // the last floats with a fraction
        {-8388607.5f, -8388608.0f},
        {16777216.0f, 16777216.0f},
        {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bits(round_half_away(c.value)), bits(c.rounded)) << c.value;
    EXPECT_EQ(bits(round_half_away(-0.3f)), bits(-0.0f));
    EXPECT_TRUE(std::isnan(round_half_away(std::numeric_limits<float>::quiet_NaN())));
}

} // namespace
} // namespace druvel::game
