#include "platform/desktop/close_watch.hpp"

#include "base/fatal.hpp"
#include "base/process_end.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <chrono>
#include <string>
#include <system_error>
#include <thread>

namespace druvel::platform {

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)

// How often the watcher looks: well inside the half second a close may take.
constexpr auto look_interval = std::chrono::milliseconds(20);

// Whether the main thread only sleeps waiting for events, seeing the close request itself.
std::atomic<bool> main_thread_sees_close{false};

struct CloseRequest {
    ::Window window = 0;
    Atom protocols = 0;     // WM_PROTOCOLS
    Atom delete_window = 0; // WM_DELETE_WINDOW
    bool seen = false;
};

// Called by Xlib for each waiting event, with the display locked. It notes a close request of
// our window and takes nothing: the main thread still receives every event as usual.
Bool note_close_request(Display*, XEvent* event, XPointer argument)
{
    auto& request = *reinterpret_cast<CloseRequest*>(argument);
    const XClientMessageEvent& message = event->xclient;
    if (event->type == ClientMessage && message.window == request.window &&
        message.message_type == request.protocols && message.format == 32 &&
        static_cast<Atom>(message.data.l[0]) == request.delete_window) {
        request.seen = true;
    }
    return False;
}

// The watcher thread's body. SDL made Xlib thread-safe (XInitThreads) before opening the
// display, so this thread may use the connection beside the main thread and the GL driver.
[[noreturn]] void watch_x11(Display* display, ::Window window)
{
    CloseRequest request{window, XInternAtom(display, "WM_PROTOCOLS", False),
                         XInternAtom(display, "WM_DELETE_WINDOW", False)};
    for (;;) {
        // Returns at once unless the main thread is asleep waiting for events; then it returns
        // when the main thread is about to draw again.
        main_thread_sees_close.wait(true);
        XEvent unused;
        // Reads whatever has arrived on the connection into Xlib's queue, then looks through it.
        XCheckIfEvent(display, &unused, note_close_request, reinterpret_cast<XPointer>(&request));
        if (request.seen) base::end_after_close();
        std::this_thread::sleep_for(look_interval);
    }
}

#endif

} // namespace

void rest_close_watch(bool main_thread_waits_for_events)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    if (main_thread_sees_close.exchange(main_thread_waits_for_events) == main_thread_waits_for_events) return;
    if (!main_thread_waits_for_events) main_thread_sees_close.notify_all();
#else
    (void)main_thread_waits_for_events;
#endif
}

void watch_for_close(const SdlWindow& window)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window.handle, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
    try {
        std::thread(watch_x11, info.info.x11.display, info.info.x11.window).detach();
    } catch (const std::system_error& error) {
        base::fatal(std::string("could not start the thread that watches for the window's close request: ") +
                    error.what());
    }
#else
    (void)window;
#endif
}

} // namespace druvel::platform
