// Building the game at start-up: the shader program, the texture atlas with every sprite sheet
// and room preview, the eleven room images, the sounds and the music, and the player in the
// Blue room. The part that needs no GL context (parsing, decoding) is a step of its own.
#pragma once

#include "game/game.hpp"
#include "game/room_preview.hpp"
#include "gl/gl_context.hpp"
#include "graphics/png_image.hpp"
#include "mixer/mixer.hpp"

#include <array>
#include <memory>

namespace druvel::game {

// Everything building the game takes from the built-in assets that needs no GL context: the
// rooms and their preview pixels, the sprite sheets decoded to pixels, and the six sounds. It can
// be made on any thread, so that it is ready by the time the window and its context are.
struct GameContent {
    RoomMap rooms;
    std::array<PreviewPixels, colored_kind_count> previews;
    graphics::RgbaImage wall_sheet;
    graphics::RgbaImage player_sheet;
    graphics::RgbaImage speaker_sheet;
    graphics::RgbaImage dust_sheet;
    mixer::Sound move_sound;
    mixer::Sound jump_sound;
    mixer::Sound land_sound;
    mixer::Sound stop_sound;
    mixer::Sound enter_sound;
    mixer::Sound music;
};

// Parses, decodes and draws the previews. A failure stops the game (it does not happen with the
// built-in assets).
GameContent load_content();
// The same, for a run played in `rooms` (a world's) instead of the built-in rooms.
GameContent load_content(RoomMap rooms);

// Needs the GL context current on this thread. Any failure stops the game: with the built-in
// content none happens on a working OpenGL ES 2.0 system. The music starts here.
Game new_game(gl::GlContext& gl, std::shared_ptr<mixer::Mixer> mixer, GameContent content);
// The same, loading the content first.
Game new_game(gl::GlContext& gl, std::shared_ptr<mixer::Mixer> mixer);

} // namespace druvel::game
