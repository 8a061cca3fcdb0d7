#include "game/view.hpp"

#include "game/particle.hpp"
#include "game/room_entry.hpp"

#include <algorithm>
#include <cmath>

namespace druvel::game {

namespace {

// The player shrinks from full size to 1/15 over the middle half of the entry, reaching just
// outside the entrance, then steps into it over the last quarter.
constexpr float shrink_start = entry_duration / 4.0f;         // 0.125 s
constexpr float shrink_length = entry_duration / 2.0f;        // 0.25 s
constexpr float step_in_start = entry_duration * 3.0f / 4.0f; // 0.375 s
constexpr float step_in_length = entry_duration / 4.0f;       // 0.125 s
constexpr float shrink_by = 1.0f - one_fifteenth;             // 0.93333334
static_assert(shrink_by == 0.93333334f);

constexpr float dust_frames = 3.0f;

// The zoom's scale m and progress u at time t into the entry of block (cx, cy).
struct Zoom {
    float u;
    float m;
};

Zoom zoom_at(float t, float cx)
{
    const float u = t / entry_duration; // exactly 2t
    // 15 / (15 - 14u), written so that it comes out the same to the last bit as the drawing
    // that it must match.
    const float z = 15.0f / ((((1.0f + cx) - 15.0f) * u + 15.0f) - u * cx);
    const float m = z * (1.0f / base::window_pixels) * 3.0f * 15.0f * 2.0f;
    return {u, m};
}

} // namespace

Mat3 zoom_transform(float t, float cx, float cy)
{
    const auto [u, m] = zoom_at(t, cx);
    return {m, 0, 0, 0, m, 0, -m * u * cx - 1.0f, -m * u * cy - 1.0f, 1};
}

Mat3 inner_transform(float t, float cx, float cy)
{
    const auto [u, m] = zoom_at(t, cx);
    return {m / 15.0f, 0, 0, 0, m / 15.0f, 0, m * cx + (-m * u * cx - 1.0f), m * cy + (-m * u * cy - 1.0f),
            1};
}

float entry_alpha(float t)
{
    // Twice the progress past half way: 0 at t = 0.25, 1 at t = 0.5.
    const float u = t / entry_duration;
    return std::max((u - 0.5f) + (u - 0.5f), 0.0f);
}

std::uint32_t player_frame(float vel_y, float walk_time)
{
    if (vel_y > 0.0f) return 7;
    if (vel_y < 0.0f) return 8;
    if (walk_time > 0.0f) return static_cast<std::uint32_t>(std::floor((walk_time + walk_time) * 6.0f)) + 1;
    return 0;
}

std::uint32_t dust_frame(float age)
{
    const float frame = std::floor(age / particle_lifetime * dust_frames);
    return frame > 0.0f ? static_cast<std::uint32_t>(frame) : 0;
}

namespace {

float facing_scale(bool facing_left)
{
    return facing_left ? -one_fifteenth : one_fifteenth;
}

} // namespace

SpriteTransform player_transform(bool facing_left, float ox, float oy)
{
    const float sx = facing_scale(facing_left);
    return {sx, 0, 0, one_fifteenth, -sx * ox - 7.5f * sx, -oy / 15.0f - 0.5f};
}

SpriteTransform entry_player_transform(bool facing_left, float k, float ox, float oy)
{
    const float sx = facing_scale(facing_left);
    return {k * sx, 0, 0, k / 15.0f, -k * sx * ox - 7.5f * k * sx, -(k / 15.0f) * oy - 0.5f * k};
}

EntryPlayer entry_player(float t, Vec2 pos, const EntryPath& path)
{
    // Dividing by these powers of two is exact: the same bits as multiplying by 4 and by 8.
    const float a = std::clamp((t - shrink_start) / shrink_length, 0.0f, 1.0f);
    const float k = 1.0f - shrink_by * a;
    const Vec2 inside{path.block.x + (path.entrance.x + 0.5f) / 15.0f,
                      path.block.y + (path.entrance.y - path.hitbox_y) / 15.0f};
    const Vec2 outside{inside.x + path.outward.x / 15.0f, inside.y + path.outward.y / 15.0f};
    Vec2 p;
    if (t < step_in_start) {
        p = {pos.x + (outside.x - pos.x) * a, pos.y + (outside.y - pos.y) * a};
    } else {
        const float s = (t - step_in_start) / step_in_length;
        p = {outside.x + (inside.x - outside.x) * s, outside.y + (inside.y - outside.y) * s};
    }
    return {p, k};
}

} // namespace druvel::game
