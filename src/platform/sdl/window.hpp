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

// Shows the frame just drawn. A swap that leaves SDL's error set (through EGL: a lost context or
// surface) is fatal; SDL 2.26's GLX swap, the game's path on X11, reports no error at all.
void present(Window& window);

// SDL's last error; on Windows without the stale "Environment variable not found" that SDL may
// append as the cause (it then says Windows gave no reason). See docs/workarounds.md.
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

// On Wayland, a window the compositor gave another size (not fullscreen) asks for its own
// 675 x 675 back, once for each size given (own_size.hpp); meanwhile the frame is shown scaled.
// Called with each size change, after the drawable size is updated. See docs/workarounds.md.
void keep_own_size(Window& window);

} // namespace druvel::platform
