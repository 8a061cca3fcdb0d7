#include "platform/sdl/fullscreen_switch.hpp"

#include "platform/sdl/logging.hpp"
#include "platform/sdl/window.hpp"

#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#endif

namespace druvel::platform {

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
// Whether a window manager of the kind that understands SDL's fullscreen request
// (_NET_WM_STATE_FULLSCREEN) runs on the display: such a manager names its check window on the
// root window.
bool x11_window_manager_running(Display* display)
{
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                                          &type, &format, &count, &remaining, &data);
    if (data != nullptr) XFree(data);
    return status == Success && type == XA_WINDOW && count == 1;
}
#endif

// On an X server without a window manager nobody answers SDL's fullscreen request, and SDL takes
// the window to be the display's size while it is not: the game sizes it to `area` itself. See
// docs/workarounds.md. With a window manager, or off X11, this does nothing.
void place_without_window_manager(SDL_Window* window, const SDL_Rect& area)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    if (x11_window_manager_running(display)) return;
    XMoveResizeWindow(display, info.info.x11.window, area.x, area.y, static_cast<unsigned>(area.w),
                      static_cast<unsigned>(area.h));
    XRaiseWindow(display, info.info.x11.window);
    // The new size reaches SDL as the X server's answer, a resize event like any other.
    XSync(display, False);
#else
    (void)window;
    (void)area;
#endif
}

} // namespace

void toggle_fullscreen(SDL_Window* window, FullscreenState& state)
{
    const bool to_fullscreen = !state.on;
    SDL_Rect area = state.windowed;
    if (to_fullscreen) {
        const int display = SDL_GetWindowDisplayIndex(window);
        if (display < 0 || SDL_GetDisplayBounds(display, &area) != 0) {
            native_log().error("Could not find the display to go fullscreen on: {}", sdl_error());
            return;
        }
        SDL_GetWindowPosition(window, &state.windowed.x, &state.windowed.y);
        SDL_GetWindowSize(window, &state.windowed.w, &state.windowed.h);
    }
    if (SDL_SetWindowFullscreen(window, to_fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        native_log().error("Could not {} fullscreen: {}", to_fullscreen ? "go" : "come back from",
                           sdl_error());
        return;
    }
    state.on = to_fullscreen;
    place_without_window_manager(window, area);
}

} // namespace druvel::platform
