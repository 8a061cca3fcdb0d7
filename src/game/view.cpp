#include "game/view.hpp"

#include <algorithm>
#include <cmath>

namespace druvel::game {

namespace {

// The zoom's scale m and progress u at time t into the entry of block (cx, cy).
struct Zoom {
    float u;
    float m;
};

Zoom zoom_at(float t, float cx)
{
    const float u = 2.0f * t;
    // 15 / (15 - 14u), written so that it comes out the same to the last bit as the drawing
    // that it must match.
    const float z = 15.0f / ((((1.0f + cx) - 15.0f) * u + 15.0f) - u * cx);
    const float m = z * (1.0f / 675.0f) * 3.0f * 15.0f * 2.0f;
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
    return std::max((2.0f * t - 0.5f) + (2.0f * t - 0.5f), 0.0f);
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
    const float frame = std::floor(age / 0.2f * 3.0f);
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

EntryPlayer entry_player(float t, Vec2 pos, float cx, float cy, float ex, float ey, float hitbox_y, float dx,
                         float dy)
{
    const float a = std::clamp((t - 0.125f) * 4.0f, 0.0f, 1.0f);
    const float k = 1.0f - 0.93333334f * a;
    const Vec2 inside{cx + (ex + 0.5f) / 15.0f, cy + (ey - hitbox_y) / 15.0f};
    const Vec2 outside{inside.x + dx / 15.0f, inside.y + dy / 15.0f};
    Vec2 p;
    if (t < 0.375f) {
        p = {pos.x + (outside.x - pos.x) * a, pos.y + (outside.y - pos.y) * a};
    } else {
        const float s = (t - 0.375f) * 8.0f;
        p = {outside.x + (inside.x - outside.x) * s, outside.y + (inside.y - outside.y) * s};
    }
    return {p, k};
}

} // namespace druvel::game
