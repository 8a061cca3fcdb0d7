/*
 * Moves the player by one step and pushes it out of solid cells. The step is first taken in full;
 * then, in each pass, every solid cell found offers four pushes, and one push is chosen and
 * applied, until a pass finds no cell. The resolved position is returned and player.pos is left to
 * the caller, while velocity and air time are changed directly.
 */
#include "game/physics.hpp"

#include "base/fatal.hpp"
#include "game/time_step.hpp"
#include "game/tuning.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>

namespace druvel::game {

namespace {

using namespace tuning;

// The hitbox is smaller than a cell in both directions, so it overlaps at most 2 by 2 cells.
constexpr std::size_t max_candidates = 4 * 4;

struct Candidates {
    std::array<Vec2, max_candidates> pushes;
    std::size_t count = 0;

    void add(Vec2 push)
    {
        assert(count < pushes.size());
        pushes[count++] = push;
    }
    std::span<const Vec2> view() const { return {pushes.data(), count}; }
};

float length(Vec2 v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

} // namespace

bool is_solid(const Room& room, int x, int y)
{
    // Everything outside the room acts as wall, and the tile lookup is never reached with a
    // coordinate out of range.
    if (x < 0 || x >= room_size || y < 0 || y >= room_size) return true;
    return room.tile(x, y) != TileKind::Empty;
}

// Rounds down, so -0.5 gives -1, where a plain cast would give 0 and mistake a cell outside the
// room for column 0. NaN and values beyond the int range are caught first because casting them is
// undefined.
int floor_to_int(float value)
{
    const float floored = std::floor(value);
    if (std::isnan(floored)) return 0;
    if (floored >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (floored <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<int>(floored);
}

// Keeps the longest push in each direction, then picks the shortest of those four. For a 0.8 by
// 0.8 box at (3.5, 0.9) over floor cells 3 and 4 of row 0, they are 1.5 right, 1.3 left, 0.1 up
// and 1.7 down, so it moves up 0.1. A direction without a candidate counts as 0 and would win, so
// candidates must cover all four.
AxisPush choose_axis_push(std::span<const Vec2> candidates)
{
    float right = 0.0f;
    float left = 0.0f;
    float up = 0.0f;
    float down = 0.0f;
    for (const Vec2 c : candidates) {
        if (c.x > 0.0f) right = std::max(right, c.x);
        if (c.x < 0.0f) left = std::min(left, c.x);
        if (c.y > 0.0f) up = std::max(up, c.y);
        if (c.y < 0.0f) down = std::min(down, c.y);
    }
    AxisPush choice{{left, 0.0f}, std::min(std::fabs(left), no_push)};
    // Strict comparisons settle ties in the order left, right, up, down.
    if (std::fabs(right) < choice.magnitude) choice = {{right, 0.0f}, std::fabs(right)};
    if (std::fabs(up) < choice.magnitude) choice = {{0.0f, up}, std::fabs(up)};
    if (std::fabs(down) < choice.magnitude) choice = {{0.0f, down}, std::fabs(down)};
    return choice;
}

Vec2 shortest_candidate(std::span<const Vec2> candidates)
{
    Vec2 shortest{no_push, no_push};
    float shortest_length = length(shortest);
    for (const Vec2 c : candidates) {
        const float l = length(c);
        if (l < shortest_length) {
            shortest = c;
            shortest_length = l;
        }
    }
    return shortest;
}

Vec2 move_and_collide(Player& player, const Room& room)
{
    const Rect& hitbox = player.hitbox;
    Vec2 q{player.pos.x + player.vel.x * dt, player.pos.y + player.vel.y * dt};
    for (int pass = 0; pass < max_collision_passes; ++pass) {
        const Rect b{q.x + hitbox.x, q.y + hitbox.y, hitbox.w, hitbox.h};
        // Cells are looked up with s, but pushes are measured from b. Where s ends short of b, a
        // box flush against a cell is not found again: a right edge at exactly 5 would floor to
        // column 5.
        const Rect s{b.x + search_inset, b.y + search_inset, b.w - search_shrink_width,
                     b.h - search_shrink_height};

        // Columns left to right, and rows bottom to top within each: the order of the candidates
        // decides between equally short ones.
        Candidates candidates;
        // 64 bits let the loop counter step past a last column equal to the largest int without
        // overflowing.
        const std::int64_t first_column = floor_to_int(s.x);
        const std::int64_t last_column = floor_to_int(s.x + s.w);
        const std::int64_t first_row = floor_to_int(s.y);
        const std::int64_t last_row = floor_to_int(s.y + s.h);
        for (std::int64_t c = first_column; c <= last_column; ++c) {
            for (std::int64_t r = first_row; r <= last_row; ++r) {
                if (!is_solid(room, static_cast<int>(c), static_cast<int>(r))) continue;
                const float cx = static_cast<float>(c);
                const float cy = static_cast<float>(r);
                // Each push alone brings the box flush with one side of the cell: column 3 and a
                // box starting at 3.7 give 0.3 to the right.
                candidates.add({cx + 1.0f - b.x, 0.0f});  // right
                candidates.add({cx - (b.x + b.w), 0.0f}); // left
                candidates.add({0.0f, cy + 1.0f - b.y});  // up
                candidates.add({0.0f, cy - (b.y + b.h)}); // down
            }
        }
        if (candidates.count == 0) return q;

        const AxisPush axis = choose_axis_push(candidates.view());
        // The axis push clears every overlap on its side at once; only when every side needs a
        // whole cell or more does the shortest single push serve instead.
        const Vec2 push = axis.magnitude < 1.0f ? axis.push : shortest_candidate(candidates.view());
        q = {q.x + push.x, q.y + push.y};
        if (axis.push.y > 0.0f) player.air_time = 0.0f;
        // An axis push has at most one nonzero component, and only the speed along it is stopped:
        // landing keeps the running speed, and touching a wall keeps the falling speed.
        if (axis.push.x != 0.0f) {
            player.vel.x = 0.0f;
        } else {
            player.vel.y = 0.0f;
        }
    }
    // Reached when the last allowed pass still found a solid cell; there is no resolved position
    // to return.
    base::fatal("Physics got straight up broken");
}

} // namespace druvel::game
