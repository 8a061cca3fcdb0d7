// The game's frame on the screen. In the window it is drawn straight into the window, as it
// always has been. In fullscreen it is drawn the same way into the window's bottom-left 675 x 675
// pixels and copied from there into a texture of its own (the picture); the screen is then
// cleared to black and shows that picture scaled by nearest-neighbour and centred (see
// fullscreen.hpp): every fullscreen pixel is a pixel of exactly the frame the window would show.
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
#include "platform/native/window.hpp"

namespace druvel::platform {

// Makes the picture; a GL that cannot stops the game.
FullscreenPicture create_picture(gl::GlContext& gl);

// One fullscreen frame on a drawable of width x height pixels: the game's frame into `picture`,
// then the picture onto the black screen through the game's own program and room quad.
void draw_fullscreen(game::Game& game, gl::GlContext& gl, const FullscreenPicture& picture, int width,
                     int height);

// The frame for the window as it is now; the picture is made the first time fullscreen needs it
// and kept for the next time.
void draw_frame(Window& window, game::Game& game, gl::GlContext& gl);

} // namespace druvel::platform
