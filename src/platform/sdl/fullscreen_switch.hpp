// The switch between the window and borderless fullscreen on the display the window is on
// (SDL_WINDOW_FULLSCREEN_DESKTOP), with the window's place kept for the way back.
#pragma once

#include <SDL.h>

namespace druvel::platform {

struct FullscreenState {
    bool on = false;     // borderless fullscreen on the window's display
    SDL_Rect windowed{}; // the window's place before it went fullscreen, screen pixels
};

// Switches `window` between the two. On X11 fullscreen is the window manager's to give; with no
// window manager running nobody answers SDL's request, and the game itself then spreads the window
// over the display and later puts it back. A switch that SDL refuses is logged and the window
// stays as it is.
void toggle_fullscreen(SDL_Window* window, FullscreenState& state);

} // namespace druvel::platform
