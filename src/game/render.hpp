// Drawing one frame of the game, 675 x 675 pixels, into the window or into a texture of that size
// through a framebuffer: the background in the room's lightest shade,
// the player and the dust, the room's image over them, and the speaker button; during an entry,
// the zoom into the block with the entered room fading in inside it.
#pragma once

#include "game/game.hpp"
#include "gl/gl_context.hpp"

namespace druvel::game {

// Draws into `target`, or into the window when it is null. A GL error, or a state that has no
// picture (an unknown frame, a missing entrance), stops the game; the update never produces such a
// state.
void render(Game& game, gl::GlContext& gl, const gl::Framebuffer* target = nullptr);

} // namespace druvel::game
