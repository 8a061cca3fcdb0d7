// What a recorded run depends on, reduced to two hashes: the simulation's (the rooms played and
// every number that moves the world) and the pictures' (the sprite sheets and the shaders). A
// replay carries both, and plays only where both are the same.
#pragma once

#include "game/room.hpp"

#include <cstdint>

namespace druvel::game {

struct ContentFingerprint {
    std::uint64_t simulation = 0;
    std::uint64_t pictures = 0;
    friend constexpr bool operator==(const ContentFingerprint&, const ContentFingerprint&) = default;
};

// The fingerprint of a run played in `rooms`. Each room counts as its text (room_text), so a room
// counts the same however its file was written (with or without the margin, "\r\n" or "\n"), and
// the built-in rooms count as their built-in texts.
ContentFingerprint content_fingerprint(const RoomMap& rooms);

// This game's fingerprint, from its built-in content.
ContentFingerprint content_fingerprint();

} // namespace druvel::game
