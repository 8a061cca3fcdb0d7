// The view's arithmetic: the transforms from world cells and window pixels to clip space, the
// zoom into a block while the player enters it, and the choice of animation frames. All in single
// precision, in the order written, so the picture continues without a jump when an entry ends.
#pragma once

#include "game/geometry.hpp"

#include <array>
#include <cstdint>

namespace druvel::game {

// A 3 x 3 matrix in column-major order, as the shader's u_transform takes it.
using Mat3 = std::array<float, 9>;

inline constexpr float one_fifteenth = 1.0f / 15.0f;  // 0.06666667
inline constexpr float two_fifteenths = 2.0f / 15.0f; // 0.13333334

// Cells 0..15 onto clip -1..1.
inline constexpr Mat3 world_transform{two_fifteenths, 0, 0, 0, two_fifteenths, 0, -1, -1, 1};
// Window pixels 0..675, y up, onto clip -1..1.
inline constexpr Mat3 pixels_transform{2.0f / 675.0f, 0, 0, 0, 2.0f / 675.0f, 0, -1, -1, 1};

// During an entry into the block at cell (cx, cy), `t` seconds after it began: the view of the
// old room closing in on the block (the whole room at t = 0, the block at t = 0.5)...
Mat3 zoom_transform(float t, float cx, float cy);
// ...and the entered room's cells 0..15 mapped onto the block inside that view.
Mat3 inner_transform(float t, float cx, float cy);

// The fade of the entered room and of the speaker button: 0 until t = 0.25, 1 at t = 0.5.
float entry_alpha(float t);

// The player's sprite frame: 7 rising, 8 falling, 1..6 through the walk cycle, else 0 standing.
std::uint32_t player_frame(float vel_y, float walk_time);
// A dust mote's frame by age: 0, 1, 2 as it shrinks over its 0.2 s life.
std::uint32_t dust_frame(float age);

// The six numbers m11, m12, m21, m22, m31, m32 of a sprite sheet's transform.
using SpriteTransform = std::array<float, 6>;

// The player's sprite transform: the 15-pixel frame centred on the player's position, mirrored
// when facing left. (ox, oy) is the sheet's origin.
SpriteTransform player_transform(bool facing_left, float ox, float oy);
// The same during an entry, at scale k (1 at full size, 1/15 once inside the block).
SpriteTransform entry_player_transform(bool facing_left, float k, float ox, float oy);

// Where the player is drawn during an entry: from its position to just outside the entrance,
// shrinking on the way, then into the entrance, seen inside the block.
struct EntryPlayer {
    Vec2 position;
    float scale; // k: 1 at full size, 1/15 once inside the block
};
// (cx, cy): the block's cell; (ex, ey): the entrance of the entered room on the entry side;
// (dx, dy): two cells outward from that side; hitbox_y: the hitbox's y offset.
EntryPlayer entry_player(float t, Vec2 pos, float cx, float cy, float ex, float ey, float hitbox_y, float dx,
                         float dy);

} // namespace druvel::game
