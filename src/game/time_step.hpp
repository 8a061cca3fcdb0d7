// The length of one simulation step. The world advances by exactly this much per update, and
// every timer and velocity of the game is counted in it.
#pragma once

#include <bit>
#include <cstdint>

namespace druvel::game {

inline constexpr float dt = 0.016666668f; // 1/60 s, rounded to single precision
static_assert(std::bit_cast<std::uint32_t>(dt) == 0x3C888889);

} // namespace druvel::game
