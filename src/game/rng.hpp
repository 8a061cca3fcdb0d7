// The game's random numbers: a PCG generator with a 128-bit multiplicative congruential state and
// the XSL-RR 64-bit output, started from a fixed seed so that the dust comes out the same on every
// run. The 128-bit arithmetic is done on two 64-bit halves, so every compiler gives the same bits.
#pragma once

#include <cstdint>

namespace druvel::game {

struct Rng {
    // The fixed seed 0xad6cad067346f08745cdb581f973f2ec with its lowest bit set: a multiplicative
    // generator needs an odd state.
    std::uint64_t high = 0xad6cad067346f087;
    std::uint64_t low = 0x45cdb581f973f2ed;

    friend constexpr bool operator==(const Rng&, const Rng&) = default;
};

// Advances the state and returns the next 64-bit output.
std::uint64_t next_u64(Rng& rng);

// A float in [low, high), made from the low 32 bits of one output.
float uniform(Rng& rng, float low, float high);

} // namespace druvel::game
