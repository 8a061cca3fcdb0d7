// Asks a window to close the way a window manager's close button does: it sends the
// WM_DELETE_WINDOW message of the WM_PROTOCOLS client protocol.
// Usage: x11_close_request <window id> [milliseconds [process id]]
// With a time, it then waits that long at most for the window's process to end (given its id) or
// else for the window to be destroyed (which the X server does once the owning process has
// ended), and prints how long that took in milliseconds; the exit status is 3 if it outlived the
// time, and 4 if whether the process ended cannot be told.
#include "process_end.hpp"

#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;
using close_request::wait_for_end;

// Whether a DestroyNotify for `window` arrives before `deadline`.
bool wait_for_destruction(Display* display, Window window, Clock::time_point deadline)
{
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == DestroyNotify && event.xdestroywindow.window == window) return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(left));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: %s <window id> [milliseconds [process id]]\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "cannot open the X display\n");
        return 1;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const bool wait = argc >= 3;
    const pid_t process = argc == 4 ? static_cast<pid_t>(std::strtol(argv[3], nullptr, 10)) : 0;
    if (wait) {
        XSelectInput(display, window, StructureNotifyMask);
        XSync(display, False);
    }

    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    const Clock::time_point sent_at = Clock::now();
    if (sent == 0) {
        XCloseDisplay(display);
        return 1;
    }

    int status = 0;
    if (wait) {
        const auto patience = std::chrono::milliseconds(std::strtol(argv[2], nullptr, 10));
        const bool ended = process != 0 ? wait_for_end(process, sent_at + patience)
                                        : wait_for_destruction(display, window, sent_at + patience);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent_at);
        std::printf("%lld\n", static_cast<long long>(took.count()));
        status = ended ? 0 : 3;
    }
    XCloseDisplay(display);
    return status;
}
