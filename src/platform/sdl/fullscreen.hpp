// Where the game's 675 x 675 picture goes on a fullscreen window, and the way back from a cursor
// position on that screen to a position in the picture. The picture is scaled by the largest
// whole factor that fits (nearest-neighbour, so the pixel art stays crisp), or shrunk to the
// screen's shorter side where even factor 1 does not fit, and centred on black.
#pragma once

#include "base/vec2.hpp"

#include <SDL_events.h>

namespace druvel::platform {

// The picture's place on a screen, in the screen's pixels from its top-left corner.
struct PicturePlacement {
    float scale = 1.0f; // screen pixels per picture pixel
    int x = 0;          // the picture's top-left corner
    int y = 0;
    int size = 0; // the scaled picture's width and height
    friend constexpr bool operator==(const PicturePlacement&, const PicturePlacement&) = default;
};

// The placement on a drawable of width x height pixels. When the space left on an axis is odd, the
// extra pixel goes after the picture (right, bottom).
PicturePlacement place_picture(int width, int height);

// The picture pixel whose colour the screen pixel (x, y) shows (top-left origin on both sides):
// the texel that nearest-neighbour sampling picks at that pixel's centre. A screen pixel on the
// black border gives a position outside 0..675.
base::Vec2 picture_position(const PicturePlacement& placement, base::Vec2 screen);

// The first screen pixel (top-left origin) that shows the picture pixel (x, y): the way back of
// picture_position. A picture shrunk below factor 1 skips some of its rows and columns; for those
// it is the first screen pixel that shows the next one.
base::Vec2 screen_position(const PicturePlacement& placement, base::Vec2 picture);

// Whether a key press switches between the window and fullscreen: F11, or Enter with Alt held.
// A key held down repeats its presses; those do not switch again.
bool toggles_fullscreen(const SDL_Event& event);

} // namespace druvel::platform
