// The game's one window with its OpenGL ES 2.0 context, made current on the main thread.
#pragma once

#include "base/window_size.hpp"
#include "gl/framebuffer.hpp"
#include "gl/gl_functions.hpp"
#include "gl/texture.hpp"
#include "platform/native/own_size.hpp"

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace druvel::platform {

// The copy of the frame that is shown scaled, 675 x 675 (see screen.hpp).
struct ScaledPicture {
    gl::Texture texture;         // RGB (every window has those channels), nearest filtering
    gl::Framebuffer framebuffer; // on `texture`, for screens too small to draw the frame on
};

struct Window {
    SDL_Window* handle = nullptr;
    SDL_GLContext context = nullptr;
    bool fullscreen = false;                // borderless fullscreen on the window's display
    SDL_Rect windowed{};                    // the window's place before it went fullscreen, screen pixels
    std::optional<ScaledPicture> picture{}; // made the first time the frame is shown scaled
    // The drawable's size in pixels as SDL last reported it (at creation, then with each
    // SDL_WINDOWEVENT_SIZE_CHANGED): the frame's 675 x 675, unless the window is fullscreen or a
    // window manager gave it another size.
    int drawable_width = static_cast<int>(base::window_size);
    int drawable_height = static_cast<int>(base::window_size);
    OwnSizeRequests own_size{}; // on Wayland, what keep_own_size asked the compositor for
};

// Starts SDL's video side on the main thread. The game needs a window that a player can see: when
// no display can be reached SDL quietly falls back to a driver that shows nothing, and that is
// refused (fatal) unless SDL_VIDEODRIVER asks for such a driver by name, as the offscreen tests do.
void start_video();

// Opens the window (not resizable) with an OpenGL ES 2.0 context and the game's icon, and makes the
// context current. Every failure is fatal and carries SDL's error text. On Wayland the window asks
// the compositor for its own fixed size, so that a tiling compositor floats it (see window.cpp).
Window create_window(std::string_view title, std::uint32_t width, std::uint32_t height);

// Fills the GL function table through the context current on this thread (the window's, after
// create_window); a missing entry point is fatal.
gl::GlFunctions load_gl();

// Shows the frame just drawn. A swap that leaves SDL's error set is fatal: through EGL a failed
// swap (a lost context, a surface gone) does. Through GLX, the game's context path on X11, SDL
// 2.26 reports nothing from a swap, so there this check never fires.
void present(Window& window);

// SDL's last error. On Windows SDL words a failed window or context creation with Windows' last
// error code, which the window functions do not always set: the code left there by SDL's own
// look-up of an unset environment variable would then name a false cause ("Environment variable
// not found"). Such a text says instead that Windows gave no reason.
std::string sdl_error();
std::string without_stale_cause(std::string error);

// The drawable's size in physical pixels.
void drawable_size(const Window& window, int& width, int& height);

// Whether the window shows nothing of the game: hidden (unmapped) or minimised, as SDL keeps track
// of from the window system's events. On Wayland SDL 2.26 learns of neither, so there a window on
// a hidden workspace counts as shown.
bool shows_nothing(const Window& window);

// Whether the window has the keyboard focus.
bool has_focus(const Window& window);

// The refresh rate of the window's display in hertz; 0 where the display does not tell (Xvfb).
int refresh_rate_hz(const Window& window);

// On Wayland, a window that the compositor gave another size than the frame's 675 x 675 while it is
// not fullscreen asks for its own size back, once for each size the compositor gives (see
// own_size.hpp). sway gives a tile's size when the player tiles the game (floating off): SDL 2.26
// then takes the tile's size as the window's own, and keeps it when the window floats again, so
// that sway showed only the top-left 675 x 675 pixels of a tile-sized frame. A tile's size is only
// a suggestion to a window that is not maximized or fullscreen: sway centres the 675 x 675 window
// in its tile. Until the smaller frame is drawn, and for good where the compositor refuses, the
// frame is shown scaled to the size SDL reported. Called with each size change, after the
// window's drawable size is updated; elsewhere it does nothing.
void keep_own_size(Window& window);

// Switches between the window and borderless fullscreen on the display the window is on
// (SDL_WINDOW_FULLSCREEN_DESKTOP). On X11 fullscreen is the window manager's to give; with no
// window manager running nobody answers SDL's request, and the game itself then spreads the window
// over the display and later puts it back. A switch that SDL refuses is logged and the window
// stays as it is.
void toggle_fullscreen(Window& window);

} // namespace druvel::platform
