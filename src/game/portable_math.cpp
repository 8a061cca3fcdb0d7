#include "game/portable_math.hpp"

#include <cassert>
#include <cmath>
#include <cstdint>

namespace druvel::game {

namespace {

constexpr float whole_from = 8388608.0f; // 2^23: every float this large is a whole number

// pi/2 in two parts: the first 33 bits, so that k times it is exact for every k the domain
// gives, and the rest.
constexpr double half_pi_high = 0x1.921fb544p+0;
constexpr double half_pi_low = 0x1.0b4611a626331p-34;
constexpr double two_over_pi = 0x1.45f306dc9c883p-1;
// Adding and then subtracting 1.5 * 2^52 rounds a double of smaller size to a whole number.
constexpr double round_to_whole = 0x1.8p52;

constexpr double inverse_factorial(int n)
{
    double factorial = 1.0; // exact: 18! < 2^53
    for (int i = 2; i <= n; ++i)
        factorial *= i;
    return 1.0 / factorial;
}

// Taylor series on |r| <= pi/4 (a little more at the edges of a quarter), to r^17 and r^18: the
// first term left out is below 2^-60 of the result.
double sin_near_zero(double r)
{
    if (r == 0.0) return r; // the sine of -0 is -0
    const double z = r * r;
    double p = -inverse_factorial(17);
    p = inverse_factorial(15) + z * p;
    p = -inverse_factorial(13) + z * p;
    p = inverse_factorial(11) + z * p;
    p = -inverse_factorial(9) + z * p;
    p = inverse_factorial(7) + z * p;
    p = -inverse_factorial(5) + z * p;
    p = inverse_factorial(3) + z * p;
    return r - r * z * p;
}

double cos_near_zero(double r)
{
    const double z = r * r;
    double p = inverse_factorial(18);
    p = -inverse_factorial(16) + z * p;
    p = inverse_factorial(14) + z * p;
    p = -inverse_factorial(12) + z * p;
    p = inverse_factorial(10) + z * p;
    p = -inverse_factorial(8) + z * p;
    p = inverse_factorial(6) + z * p;
    p = -inverse_factorial(4) + z * p;
    p = inverse_factorial(2) + z * p;
    return 1.0 - z * p;
}

// radians = k * pi/2 + r with |r| <= pi/4; gives r and the quarter k mod 4.
double reduce(float radians, int& quarter)
{
    assert(std::fabs(radians) <= max_trig_radians && "angle outside the portable sine's domain");
    const double x = radians;
    const double k = (x * two_over_pi + round_to_whole) - round_to_whole;
    quarter = static_cast<int>(static_cast<std::int64_t>(k) & 3);
    return (x - k * half_pi_high) - k * half_pi_low;
}

} // namespace

float round_half_away(float value)
{
    if (!(std::fabs(value) < whole_from)) return value; // whole already, infinite or not a number
    const float toward_zero = static_cast<float>(static_cast<std::int32_t>(value));
    // The fraction is exact: both lie in the same range of whole numbers.
    const float fraction = value - toward_zero;
    const float rounded =
        std::fabs(fraction) >= 0.5f ? toward_zero + std::copysign(1.0f, value) : toward_zero;
    return std::copysign(rounded, value); // -0.3 rounds to -0
}

float portable_sin(float radians)
{
    int quarter = 0;
    const double r = reduce(radians, quarter);
    switch (quarter) {
    case 0:
        return static_cast<float>(sin_near_zero(r));
    case 1:
        return static_cast<float>(cos_near_zero(r));
    case 2:
        return static_cast<float>(-sin_near_zero(r));
    default:
        return static_cast<float>(-cos_near_zero(r));
    }
}

float portable_cos(float radians)
{
    int quarter = 0;
    const double r = reduce(radians, quarter);
    switch (quarter) {
    case 0:
        return static_cast<float>(cos_near_zero(r));
    case 1:
        return static_cast<float>(-sin_near_zero(r));
    case 2:
        return static_cast<float>(-cos_near_zero(r));
    default:
        return static_cast<float>(sin_near_zero(r));
    }
}

} // namespace druvel::game
