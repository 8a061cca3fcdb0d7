// The whole game while it runs: the sounds it plays, the player, the dust, the random numbers,
// the eleven rooms, the input state, the entry in progress, the mute state and the current room.
// The fixed-step `update` changes it; drawing reads it.
#pragma once

#include "game/geometry.hpp"
#include "game/particle.hpp"
#include "game/player.hpp"
#include "game/rng.hpp"
#include "game/room.hpp"
#include "game/room_entry.hpp"
#include "game/tile_kind.hpp"
#include "mixer/mixer.hpp"
#include "mixer/sound.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace druvel::game {

struct Game {
    // Drawing resources first: program, room_quad, sprite_mesh, hud_mesh, atlas_texture.
    std::shared_ptr<mixer::Mixer> mixer;
    mixer::Sound move_sound;                  // looped while the player walks on the ground
    std::optional<mixer::VoiceId> move_voice; // that loop, while it plays
    mixer::Sound jump_sound;
    mixer::Sound land_sound;
    mixer::Sound stop_sound;        // walking stops on the ground
    mixer::Sound enter_sound;       // an entry into a block begins
    mixer::VoiceId music_voice = 0; // the music, started with the game and never stopped
    // Sprite sheets: speaker_sprite, player_sprite.
    Player player;
    // Sprite sheet: dust_sprite.
    std::vector<Particle> particles;
    Rng rng;
    RoomMap rooms; // never changed once filled
    // Pre-rendered rooms: room_images, keyed like `rooms`.
    Vec2 mouse;                                   // last cursor position in window pixels, y from the bottom
    Rect mute_button{8.0f, 645.0f, 18.0f, 22.0f}; // the speaker button, in the same pixels as `mouse`
    float jump_time = 0.0f;                       // seconds since the last jump key press
    bool left_held = false;
    bool right_held = false;
    float dust_time = 0.0f; // walking time not yet turned into dust, seconds
    RoomEntry entry;
    bool music_muted = false;
    TileKind current_room = TileKind::Blue;
};

} // namespace druvel::game
