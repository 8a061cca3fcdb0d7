// What a recorded run depends on, reduced to two hashes: the simulation's (the room texts and
// every number that moves the world) and the pictures' (the sprite sheets and the shaders). A
// replay carries both, and plays only where both are the same.
#pragma once

#include <cstdint>

namespace druvel::game {

struct ContentFingerprint {
    std::uint64_t simulation = 0;
    std::uint64_t pictures = 0;
    friend constexpr bool operator==(const ContentFingerprint&, const ContentFingerprint&) = default;
};

// This game's fingerprint, from its built-in content.
ContentFingerprint content_fingerprint();

} // namespace druvel::game
