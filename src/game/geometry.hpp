// The plain shapes of the world, in cells (or in window pixels for the speaker button), x to the
// right and y upwards.
#pragma once

#include "base/vec2.hpp"

namespace druvel::game {

using base::Vec2;

// An axis-aligned rectangle from its bottom-left corner (x, y).
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
    friend constexpr bool operator==(Rect, Rect) = default;
};

} // namespace druvel::game
