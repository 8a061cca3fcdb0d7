#include "game/rng.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace druvel::game {
namespace {

// Expected values computed with exact big-integer arithmetic from the fixed seed.
TEST(Rng, FirstOutputsFromTheFixedSeed)
{
    Rng rng;
    EXPECT_EQ(next_u64(rng), 0x5603f242407deca2u);
    EXPECT_EQ(next_u64(rng), 0xd6845f75e9e21acdu);
    EXPECT_EQ(next_u64(rng), 0x5a22d8b76f39f418u);
}

TEST(Rng, StateIsTheSeedTimesTheMultiplierModulo2To128)
{
    Rng rng;
    next_u64(rng);
    // 0xad6cad067346f08745cdb581f973f2ed * 0x2360ed051fc65da44385df649fccf645 mod 2^128
    EXPECT_EQ(rng.high, 0x899147113783fee8u);
    EXPECT_EQ(rng.low, 0x8866f5986f8c37e1u);
}

TEST(Rng, UniformFromTheFixedSeed)
{
    Rng rng;
    const std::uint32_t expected[] = {0x4287588a, 0x42fe72fa, 0x42a834c0}; // 67.67293, 127.22456, 84.10303
    for (const std::uint32_t bits : expected)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(uniform(rng, 45.0f, 135.0f)), bits);
}

TEST(Rng, UniformDrawsAgainWhenTheResultRoundsUpToHigh)
{
    // Floats near 1e8 are 8 apart: every draw whose fraction is above one half rounds up to
    // `high` and is thrown away, so the call takes outputs until one fraction is at most a half.
    const float low = 100000000.0f;
    const float high = 100000008.0f;
    Rng rng;
    for (int call = 0; call < 20; ++call) {
        Rng expected = rng;
        while ((static_cast<std::uint32_t>(next_u64(expected)) >> 9) > (1u << 22)) {
        }
        EXPECT_EQ(uniform(rng, low, high), low);
        EXPECT_EQ(rng, expected) << call;
    }
}

} // namespace
} // namespace druvel::game
