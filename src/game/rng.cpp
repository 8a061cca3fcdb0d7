#include "game/rng.hpp"

#include <bit>

namespace druvel::game {

namespace {

constexpr std::uint64_t multiplier_high = 0x2360ed051fc65da4;
constexpr std::uint64_t multiplier_low = 0x4385df649fccf645;

// The high 64 bits of the 128-bit product of a and b, from 32-bit pieces.
constexpr std::uint64_t multiply_high(std::uint64_t a, std::uint64_t b)
{
    const std::uint64_t a_lo = a & 0xffffffffu;
    const std::uint64_t a_hi = a >> 32;
    const std::uint64_t b_lo = b & 0xffffffffu;
    const std::uint64_t b_hi = b >> 32;
    const std::uint64_t lo_lo = a_lo * b_lo;
    const std::uint64_t hi_lo = a_hi * b_lo;
    const std::uint64_t lo_hi = a_lo * b_hi;
    const std::uint64_t hi_hi = a_hi * b_hi;
    const std::uint64_t middle = (lo_lo >> 32) + (hi_lo & 0xffffffffu) + lo_hi; // cannot overflow
    return hi_hi + (hi_lo >> 32) + (middle >> 32);
}

} // namespace

std::uint64_t next_u64(Rng& rng)
{
    // state = state * multiplier mod 2^128; the products of the two high halves fall off the top.
    const std::uint64_t low = rng.low * multiplier_low;
    const std::uint64_t high =
        multiply_high(rng.low, multiplier_low) + rng.low * multiplier_high + rng.high * multiplier_low;
    rng.high = high;
    rng.low = low;
    // XSL-RR: the two halves folded together, rotated by the state's top six bits.
    return std::rotr(high ^ low, static_cast<int>(high >> 58));
}

float uniform(Rng& rng, float low, float high)
{
    for (;;) {
        // 23 random bits as the mantissa of a float in [1, 2).
        const std::uint32_t bits = static_cast<std::uint32_t>(next_u64(rng)) >> 9;
        const float one_to_two = std::bit_cast<float>(bits | 0x3f800000u);
        const float value = (one_to_two - 1.0f) * (high - low) + low;
        if (value < high) return value;
    }
}

} // namespace druvel::game
