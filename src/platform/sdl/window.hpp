// The game's one window with its OpenGL ES 2.0 context, made current on the main thread.
#pragma once

#include "base/window_size.hpp"
#include "gl/gl_functions.hpp"
#include "platform/sdl/fullscreen_switch.hpp"
#include "platform/sdl/own_size.hpp"
#include "platform/sdl/scaled_picture.hpp"

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace druvel::platform {

// The SDL window and the OpenGL context made current on it.
struct SdlWindow {
    SDL_Window* handle = nullptr;
    SDL_GLContext context = nullptr;
};

// The drawable's size in pixels as SDL last reported it (at creation, then with each
// SDL_WINDOWEVENT_SIZE_CHANGED): the frame's 675 x 675, unless the window is fullscreen or a window
// manager gave it another size. The frame's picture is placed on it (see screen.hpp).
struct DrawableSize {
    int width = static_cast<int>(base::window_size);
    int height = static_cast<int>(base::window_size);
};

// The game's window, one piece for each concern.
struct Window {
    SdlWindow sdl{};
    FullscreenState fullscreen{};
    DrawableSize drawable{};
    OwnSizeRequests own_size{};             // on Wayland, what keep_own_size asked the compositor for
    std::optional<ScaledPicture> picture{}; // made the first time the frame is shown scaled
};

// Starts SDL's video side on the main thread. The game needs a window that a player can see: when
// no display can be reached SDL quietly falls back to a driver that shows nothing, and that is
// refused (fatal) unless SDL_VIDEODRIVER asks for such a driver by name, as the offscreen tests do.
void start_video();

// Where the window shows. A page's canvas has no alpha channel (with one the page behind it would
// show through wherever a frame leaves alpha below 1), and the page drives its frames, so its swap
// interval is left alone; a desktop window has alpha and draws frames unpaced (interval 0).
enum class WindowPlace { Desktop, PageCanvas };

// Opens the window (not resizable) with an OpenGL ES 2.0 context and the game's icon, and makes the
// context current. Every failure is fatal and carries SDL's error text. On Wayland the window asks
// the compositor for its own fixed size, so that a tiling compositor floats it (see window.cpp).
Window create_window(std::string_view title, std::uint32_t width, std::uint32_t height,
                     WindowPlace place = WindowPlace::Desktop);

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

// The drawable's size in physical pixels, as SDL reports it now.
DrawableSize drawable_size(const SdlWindow& window);

// Whether the window shows nothing of the game: hidden (unmapped) or minimised, as SDL keeps track
// of from the window system's events. On Wayland SDL 2.26 learns of neither, so there a window on
// a hidden workspace counts as shown.
bool shows_nothing(const SdlWindow& window);

// Whether the window has the keyboard focus.
bool has_focus(const SdlWindow& window);

// The refresh rate of the window's display in hertz; 0 where the display does not tell (Xvfb).
int refresh_rate_hz(const SdlWindow& window);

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

} // namespace druvel::platform
