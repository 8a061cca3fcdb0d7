// The player's movement through the room and its collision with the grid. Every cell that is not
// open space is solid, and so is everything outside the 15 by 15 grid. The hitbox is moved by its
// velocity, then pushed out of solid cells pass by pass until it overlaps none.
#pragma once

#include "game/geometry.hpp"
#include "game/player.hpp"
#include "game/room.hpp"

#include <span>

namespace druvel::game {

inline constexpr int max_collision_passes = 100;

// True for a cell outside the grid or not `Empty`.
bool is_solid(const Room& room, int x, int y);

// A float's floor as a 32-bit integer, saturating at the integer limits (not-a-number gives 0).
int floor_to_int(float value);

// The push out of the deepest overlap along one axis: the smallest of the largest push to the
// right, the largest to the left, the largest up and the largest down; ties go to left, then
// right, then up, then down.
struct AxisPush {
    Vec2 push;
    float magnitude = 0.0f;
};
AxisPush choose_axis_push(std::span<const Vec2> candidates);

// The first of the shortest candidates.
Vec2 shortest_candidate(std::span<const Vec2> candidates);

// Moves the player by its velocity for one step and resolves the collisions with `room`. Changes
// `vel` (zeroed along the axis of each push) and `air_time` (0 once pushed up, i.e. standing), and
// returns the new position without storing it. The game cannot go on from a hitbox that a hundred
// passes do not free: that is fatal.
Vec2 move_and_collide(Player& player, const Room& room);

} // namespace druvel::game
