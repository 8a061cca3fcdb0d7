// The whole game while it runs: what it draws with, the sounds it plays, the player, the dust,
// the random numbers, the eleven rooms and their images, the input state, the entry in progress,
// the mute state and the current room. Built once by `new_game`; the fixed-step `update` changes
// it and `render` draws it.
#pragma once

#include "game/geometry.hpp"
#include "game/held_directions.hpp"
#include "game/particle.hpp"
#include "game/player.hpp"
#include "game/rng.hpp"
#include "game/room.hpp"
#include "game/room_entry.hpp"
#include "game/tile_kind.hpp"
#include "gl/mesh.hpp"
#include "gl/program.hpp"
#include "gl/texture.hpp"
#include "graphics/sprite_batch.hpp"
#include "mixer/mixer.hpp"
#include "mixer/sound.hpp"

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace druvel::game {

// The music's volume from the start, and again whenever it is unmuted.
inline constexpr float music_volume = 0.5f;

struct Game {
    gl::Program program;       // the one shader program (u_transform, u_texture, u_alpha)
    gl::Mesh room_quad;        // the whole room, (0, 0)-(15, 15), showing a whole texture
    gl::Mesh sprite_mesh;      // refilled every frame: the player, then the dust
    gl::Mesh hud_mesh;         // refilled every frame: the speaker button
    gl::Texture atlas_texture; // every sprite sheet and room preview
    std::shared_ptr<mixer::Mixer> mixer;
    mixer::Sound move_sound;                  // looped while the player walks on the ground
    std::optional<mixer::VoiceId> move_voice; // that loop, while it plays
    mixer::Sound jump_sound;
    mixer::Sound land_sound;
    mixer::Sound stop_sound;              // walking stops on the ground
    mixer::Sound enter_sound;             // an entry into a block begins
    mixer::VoiceId music_voice = 0;       // the music, started with the game and never stopped
    graphics::SpriteSheet speaker_sprite; // sound on, sound off
    graphics::SpriteSheet player_sprite;  // standing, six walking, jumping, falling
    Player player;
    graphics::SpriteSheet dust_sprite; // by age: big, smaller, a single pixel
    std::vector<Particle> particles = particle_list();
    Rng rng;
    RoomMap rooms;                                           // never changed once filled
    std::array<gl::Texture, colored_kind_count> room_images; // each room drawn once, keyed like `rooms`
    Vec2 mouse;                                   // last cursor position in window pixels, y from the bottom
    Rect mute_button{8.0f, 645.0f, 18.0f, 22.0f}; // the speaker button, in the same pixels as `mouse`
    float jump_time = 0.0f;                       // seconds since the last jump press
    HeldDirections held;                          // the run directions held, by keys and controllers
    float dust_time = 0.0f; // walking time not yet turned into dust, seconds
    RoomEntry entry;
    bool music_muted = false;
    TileKind current_room = TileKind::Blue;
};

} // namespace druvel::game
