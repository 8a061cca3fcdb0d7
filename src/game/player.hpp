// The player: where it is, how it moves, how long it has been off the ground, and the two boxes
// that it collides and enters blocks with.
#pragma once

#include "game/geometry.hpp"

namespace druvel::game {

// A horizontal input (right minus left) this weak or weaker counts as none: the player neither
// accelerates nor walks.
inline constexpr float input_dead_zone = 0.0001f;

struct Player {
    // Horizontally the middle of the hitbox, vertically half a cell above its bottom.
    Vec2 pos{2.0f, 2.0f};
    Vec2 vel{0.0f, 0.0f}; // cells per second
    // Seconds since the player last stood on something; exactly 0 while standing. It starts
    // airborne, so no jump can begin before the first landing.
    float air_time = 9999.0f;
    // Phase of the walk cycle in [0, 0.5) seconds while walking, -1 otherwise.
    float walk_time = -1.0f;
    // Collides with the room: 6 by 14 sprite pixels, relative to `pos`.
    Rect hitbox{-0.2f, -0.5f, 0.4f, 0.93333334f};
    // Touches blocks to enter them: 1/30 of a cell wider than the hitbox on the left, the right
    // and below, so a player pressed against a block or standing on it reaches into it.
    Rect entry_box{-0.23333333f, -0.53333336f, 0.46666667f, 0.96666664f};
    bool facing_left = false;
};

} // namespace druvel::game
