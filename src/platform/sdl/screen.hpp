// The game's frame on the screen. In a 675 x 675 window it is drawn straight into the window, as
// it always has been. In fullscreen, and in a window that the window manager gave another size (a
// tiling one such as sway does, when the player tiles the game), it is drawn the same way into the
// window's bottom-left 675 x 675 pixels and copied from there into a texture of its own (the
// picture); the window is then cleared to black and shows that picture scaled by
// nearest-neighbour and centred (see fullscreen.hpp): every pixel shown is a pixel of exactly the
// frame the 675 x 675 window would show.
//
// Drawing the frame through a framebuffer object into the picture would not do on its own:
// measured on Mesa (through GLX, EGL and the offscreen driver alike), where a sprite's edge falls
// exactly on a row of pixel centres (the player at its starting place, feet at 67.5 pixels), the
// window shows that row of the sprite and the framebuffer object does not. Only a screen smaller
// than the frame (where the frame is shrunk anyway) has the frame drawn through the framebuffer
// object, because the window cannot hold all of it.
#pragma once

#include "game/game.hpp"
#include "gl/gl_context.hpp"
#include "platform/sdl/window.hpp"

namespace druvel::platform {

// Makes the picture; a GL that cannot stops the game.
ScaledPicture create_picture(gl::GlContext& gl);

// One scaled frame on a drawable of width x height pixels: the game's frame into `picture`, then
// the picture onto the black screen through the game's own program and room quad.
void draw_scaled(game::Game& game, gl::GlContext& gl, const ScaledPicture& picture, int width, int height);

// Whether the frame goes straight into the window: a window, not fullscreen, whose drawable is the
// frame's own 675 x 675 pixels. Otherwise it is shown scaled, and the cursor is mapped back into it.
bool shows_frame_unscaled(const Window& window);

// The frame for the window as it is now; the picture is made the first time it is needed and kept
// for the next time.
void draw_frame(Window& window, game::Game& game, gl::GlContext& gl);

} // namespace druvel::platform
