// Drawing one frame of the game into the window: the background in the room's lightest shade,
// the player and the dust, the room's image over them, and the speaker button; during an entry,
// the zoom into the block with the entered room fading in inside it.
#pragma once

#include "game/game.hpp"
#include "gl/gl_context.hpp"

namespace druvel::game {

// A GL error, or a state that has no picture (an unknown frame, a missing entrance), stops the
// game; the update never produces such a state.
void render(Game& game, gl::GlContext& gl);

} // namespace druvel::game
