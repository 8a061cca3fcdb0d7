// The numbers that tune how the world moves: the player's walking, jumping and falling, the dust,
// and the collision search. Every one of them decides where a run goes, so each is hashed into
// the content fingerprint (content_fingerprint.cpp), as are those that live beside their use.
#pragma once

namespace druvel::game::tuning {

// Walking, jumping, falling.
inline constexpr float walk_cycle = 0.5f; // seconds
inline constexpr float air_acceleration = 25.0f;
inline constexpr float ground_acceleration = 100.0f;
inline constexpr float ground_friction = -15.0f; // per second: the speed drops to 0.75 of itself per step
inline constexpr float max_speed_x = 6.0f;
inline constexpr float max_speed_y = 15.0f;
inline constexpr float jump_window = 0.05f; // a press counts for this long
inline constexpr float coyote_time = 0.1f;  // a jump is still allowed this long after leaving the ground
inline constexpr float jump_speed = 11.5f;
inline constexpr float gravity_per_step = 0.5f; // 30 cells/s², taken off whole each step

// The dust.
inline constexpr float dust_interval = 0.025f; // seconds of walking per walking mote
inline constexpr float walk_dust_speed = 1.0f;
inline constexpr float land_dust_speed = 2.0f;
inline constexpr int land_dust_count = 10;
inline constexpr float dust_drag = 0.9f; // velocity kept per step
inline constexpr float radians_per_degree = 0.017453292f;
inline constexpr float dust_scatter = 0.25f; // cells

// The collision search box is smaller than the hitbox, so that a hitbox exactly touching a cell
// border does not overlap the cell: 0.0001 in from the sides and the bottom, 0.0019 below the top.
inline constexpr float search_inset = 0.0001f;
inline constexpr float search_shrink_width = 0.0002f;
inline constexpr float search_shrink_height = 0.002f;
// A magnitude larger than any push.
inline constexpr float no_push = 9999.0f;

} // namespace druvel::game::tuning
