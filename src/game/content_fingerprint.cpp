/*
 * Reduces the game's content to two separate hashes: one over the numbers and room texts that
 * decide how a run unfolds, one over the raw bytes of the picture and shader files. The hashes
 * depend on order, so rearranging the values alters a fingerprint just as changing one does. The
 * overload without arguments passes the built-in rooms to the one that hashes.
 */
#include "game/content_fingerprint.hpp"

#include "assets.hpp"
#include "base/fnv_hash.hpp"
#include "game/builtin_rooms.hpp"
#include "game/held_directions.hpp"
#include "game/particle.hpp"
#include "game/physics.hpp"
#include "game/player.hpp"
#include "game/rng.hpp"
#include "game/room_entry.hpp"
#include "game/time_step.hpp"
#include "game/tuning.hpp"

#include <span>

namespace druvel::game {

namespace {

void add_rect(base::FnvHash& hash, const Rect& rect)
{
    hash.add(rect.x);
    hash.add(rect.y);
    hash.add(rect.w);
    hash.add(rect.h);
}

// Every number that moves the world, the player's starting state and the random seed.
void add_simulation_numbers(base::FnvHash& hash)
{
    using namespace tuning;
    // A constant counts only if it stands in this list: one that moves the world and is left out
    // could change without changing the fingerprint.
    for (const float number :
         {dt, walk_cycle, air_acceleration, ground_acceleration, ground_friction, max_speed_x, max_speed_y,
          jump_window, coyote_time, jump_speed, gravity_per_step, dust_interval, walk_dust_speed,
          land_dust_speed, dust_drag, radians_per_degree, dust_scatter, search_inset, search_shrink_width,
          search_shrink_height, no_push, input_dead_zone, stick_dead_zone, entry_duration, particle_lifetime})
        hash.add(number);
    hash.add(land_dust_count);
    hash.add(max_collision_passes);
    // Default construction supplies the starting values, so a new default in a field added below
    // reaches the hash by itself.
    const Player player;
    hash.add(player.pos.x);
    hash.add(player.pos.y);
    hash.add(player.air_time);
    hash.add(player.walk_time);
    add_rect(hash, player.hitbox);
    add_rect(hash, player.entry_box);
    const Rng seed;
    hash.add(seed.high);
    hash.add(seed.low);
}

} // namespace

ContentFingerprint content_fingerprint(const RoomMap& rooms)
{
    base::FnvHash simulation;
    add_simulation_numbers(simulation);
    for (const Room& room : rooms) {
        const std::string text = room_text(room);
        // The length goes in before the bytes to mark where each text ends: "ab" and "c" feed
        // 2ab1c, while "a" and "bc" feed 1a2bc.
        simulation.add(static_cast<std::uint64_t>(text.size()));
        simulation.add_bytes(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }

    base::FnvHash pictures;
    for (const std::span<const std::uint8_t> file :
         {assets::sprites_wall_png, assets::sprites_player_png, assets::sprites_speaker_png,
          assets::sprites_dust_png, assets::shaders_sprite_vert, assets::shaders_sprite_frag}) {
        pictures.add(static_cast<std::uint64_t>(file.size()));
        pictures.add_bytes(file);
    }
    return {simulation.value(), pictures.value()};
}

ContentFingerprint content_fingerprint()
{
    return content_fingerprint(builtin_rooms());
}

} // namespace druvel::game
