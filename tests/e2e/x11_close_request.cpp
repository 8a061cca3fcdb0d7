// Asks a window to close the way a window manager's close button does: it sends the
// WM_DELETE_WINDOW message of the WM_PROTOCOLS client protocol.
// Usage: x11_close_request [--window-manager] [--window-time] <window id> [milliseconds [process id]]
// With a time, it then waits that long at most for the window's process to end (given its id) or
// else for the window to be destroyed (which the X server does once the owning process has
// ended), and prints how long that took in milliseconds; the exit status is 3 if it outlived the
// time, and 4 if whether the process ended cannot be told.
//   --window-manager  asks the window manager to close the window instead (_NET_CLOSE_WINDOW to
//                     the root window, as a taskbar does), which then closes it as its own close
//                     button would; for a screen with a window manager, such as openbox.
//   --window-time     with a process id: also prints, after the process's time, how long the
//                     window took to be destroyed (the player sees it gone), or -1 if it was not
//                     within the time.
#include "process_end.hpp"

#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;
using close_request::wait_for_end;

// Takes every waiting event; true if the window's DestroyNotify was among them.
bool take_destruction(Display* display, Window window)
{
    bool destroyed = false;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == DestroyNotify && event.xdestroywindow.window == window) destroyed = true;
    }
    return destroyed;
}

long long milliseconds_between(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// Whether a DestroyNotify for `window` arrives before `deadline`.
bool wait_for_destruction(Display* display, Window window, Clock::time_point deadline)
{
    for (;;) {
        if (take_destruction(display, window)) return true;
        const long long left = milliseconds_between(Clock::now(), deadline);
        if (left <= 0) return false;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(left));
    }
}

struct Ends {
    std::optional<Clock::time_point> process;
    std::optional<Clock::time_point> window;
};

// Watches the process (through a pidfd) and the window's destruction together until both are
// over or `deadline` passes, noting when each happened. Status 4 without a pidfd.
Ends wait_for_both(Display* display, Window window, pid_t process, Clock::time_point deadline)
{
    Ends ends;
    const int handle = static_cast<int>(syscall(SYS_pidfd_open, process, 0));
    if (handle < 0) {
        std::fprintf(stderr, "cannot watch process %d: pidfd_open failed (%s)\n", static_cast<int>(process),
                     std::strerror(errno));
        std::exit(4);
    }
    for (;;) {
        if (!ends.window && take_destruction(display, window)) ends.window = Clock::now();
        const long long left = milliseconds_between(Clock::now(), deadline);
        if ((ends.process && ends.window) || left <= 0) break;
        pollfd watched[2];
        nfds_t count = 0;
        if (!ends.process) watched[count++] = {handle, POLLIN, 0};
        if (!ends.window) watched[count++] = {ConnectionNumber(display), POLLIN, 0};
        poll(watched, count, static_cast<int>(left));
        if (!ends.process && (watched[0].revents & POLLIN) != 0) ends.process = Clock::now();
    }
    close(handle);
    return ends;
}

} // namespace

int main(int argc, char** argv)
{
    bool through_window_manager = false;
    bool window_time = false;
    int first = 1;
    for (; first < argc && argv[first][0] == '-' && argv[first][1] == '-'; ++first) {
        if (std::strcmp(argv[first], "--window-manager") == 0) {
            through_window_manager = true;
        } else if (std::strcmp(argv[first], "--window-time") == 0) {
            window_time = true;
        } else {
            break;
        }
    }
    const int positional = argc - first;
    if (positional < 1 || positional > 3 || (window_time && positional != 3)) {
        std::fprintf(stderr,
                     "usage: %s [--window-manager] [--window-time] <window id> [milliseconds [process id]]\n",
                     argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "cannot open the X display\n");
        return 1;
    }
    const Window window = std::strtoul(argv[first], nullptr, 0);
    const bool wait = positional >= 2;
    const pid_t process = positional == 3 ? static_cast<pid_t>(std::strtol(argv[first + 2], nullptr, 10)) : 0;
    if (wait) {
        XSelectInput(display, window, StructureNotifyMask);
        XSync(display, False);
    }

    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.format = 32;
    Status sent = 0;
    if (through_window_manager) {
        // A pager's request: source indication 2, and no timestamp.
        event.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
        event.xclient.data.l[0] = CurrentTime;
        event.xclient.data.l[1] = 2;
        sent = XSendEvent(display, DefaultRootWindow(display), False,
                          SubstructureRedirectMask | SubstructureNotifyMask, &event);
    } else {
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        sent = XSendEvent(display, window, False, NoEventMask, &event);
    }
    XFlush(display);
    const Clock::time_point sent_at = Clock::now();
    if (sent == 0) {
        XCloseDisplay(display);
        return 1;
    }

    int status = 0;
    if (wait) {
        const Clock::time_point deadline = sent_at + std::chrono::milliseconds(std::strtol(argv[first + 1], nullptr, 10));
        if (window_time) {
            const Ends ends = wait_for_both(display, window, process, deadline);
            const long long process_took = milliseconds_between(sent_at, ends.process.value_or(Clock::now()));
            const long long window_took = ends.window ? milliseconds_between(sent_at, *ends.window) : -1;
            std::printf("%lld %lld\n", process_took, window_took);
            status = ends.process ? 0 : 3;
        } else {
            const bool ended = process != 0 ? wait_for_end(process, deadline)
                                            : wait_for_destruction(display, window, deadline);
            std::printf("%lld\n", milliseconds_between(sent_at, Clock::now()));
            status = ended ? 0 : 3;
        }
    }
    XCloseDisplay(display);
    return status;
}
