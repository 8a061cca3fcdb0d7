// The view's arithmetic: the transforms from world cells and window pixels to clip space, the
// zoom into a block while the player enters it, and the choice of animation frames. All in single
// precision, in the order written, so the picture continues without a jump when an entry ends.
#pragma once

#include "base/window_size.hpp"
#include "game/geometry.hpp"
#include "graphics/sprite_batch.hpp"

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
inline constexpr Mat3 pixels_transform{
    2.0f / base::window_pixels, 0, 0, 0, 2.0f / base::window_pixels, 0, -1, -1, 1};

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

using graphics::SpriteTransform;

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
// The way in: cells, with the entrance and the outward step in the entered room's cells.
struct EntryPath {
    Vec2 block;         // the block's cell in the room being left
    Vec2 entrance;      // the entered room's entrance on the entry's side
    Vec2 outward;       // two cells outward from that side
    float hitbox_y = 0; // the player's hitbox offset below its position
};
EntryPlayer entry_player(float t, Vec2 pos, const EntryPath& path);

} // namespace druvel::game
