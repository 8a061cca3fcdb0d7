// The game's frame on the screen. In a 675 x 675 window it is drawn straight into the window. In
// fullscreen, or a window of another size, it is drawn the same way into the window's bottom-left
// 675 x 675 pixels, copied into a texture (the picture) and shown from there scaled by
// nearest-neighbour, centred on black (see fullscreen.hpp), so every pixel shown is one of the
// windowed frame's. Not through a framebuffer object, which Mesa rasterizes differently (see
// docs/workarounds.md), except on a screen smaller than the frame.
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
