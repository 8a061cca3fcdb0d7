// Building the game at start-up: the shader program, the texture atlas with every sprite sheet
// and room preview, the eleven room images, the sounds and the music, and the player in the
// Blue room.
#pragma once

#include "game/game.hpp"
#include "gl/gl_context.hpp"
#include "mixer/mixer.hpp"

#include <memory>

namespace druvel::game {

// Needs the GL context current on this thread. Any failure stops the game: with the built-in
// content none happens on a working OpenGL ES 2.0 system.
Game new_game(gl::GlContext& gl, std::shared_ptr<mixer::Mixer> mixer);

} // namespace druvel::game
