// Asks a window to close the way a window manager's close button does: it sends the
// WM_DELETE_WINDOW message of the WM_PROTOCOLS client protocol.
// Usage: x11_close_request <window id> [milliseconds [process id]]
// With a time, it then waits that long at most for the window's process to end (given its id) or
// else for the window to be destroyed (which the X server does once the owning process has
// ended), and prints how long that took in milliseconds; the exit status is 3 if it outlived the
// time, and 4 if whether the process ended cannot be told.
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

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

enum class Ending { Ended, Running, Unknown };

// Whether the process has ended, read from /proc: a process that is gone or a zombie (ended, not
// yet collected by its parent) has ended. Unknown when /proc cannot tell.
Ending ending_from_proc(pid_t process)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(process));
    if (FILE* stat = std::fopen(path, "r")) {
        // "pid (command) state ...": the command may hold spaces and parentheses, so the state
        // is the first field after the last ')'.
        char line[1024] = {};
        const bool read = std::fgets(line, sizeof line, stat) != nullptr;
        std::fclose(stat);
        const char* end_of_command = std::strrchr(line, ')');
        if (!read || end_of_command == nullptr || end_of_command[1] != ' ') return Ending::Unknown;
        const char state = end_of_command[2];
        return state == 'Z' || state == 'X' ? Ending::Ended : Ending::Running;
    }
    // Without a /proc entry the process is gone, if /proc is there at all to say so.
    if (errno == ENOENT && access("/proc/self/stat", R_OK) == 0) return Ending::Ended;
    return Ending::Unknown;
}

// Whether the process ends before `deadline`, through a pidfd, which becomes readable when the
// process ends (zombies included). Where pidfd_open is unavailable (an old kernel, a seccomp
// filter, or DRUVEL_CLOSE_REQUEST_NO_PIDFD set, which tests the fallback), /proc is polled every
// millisecond instead. When neither can tell, the answer is never a guess: it says why and exits
// with status 4.
bool wait_for_end(pid_t process, Clock::time_point deadline)
{
    int handle = -1;
    int error = ENOSYS;
    if (std::getenv("DRUVEL_CLOSE_REQUEST_NO_PIDFD") == nullptr) {
        handle = static_cast<int>(syscall(SYS_pidfd_open, process, 0));
        error = errno;
    }
    if (handle >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd ended{handle, POLLIN, 0};
        const bool done = poll(&ended, 1, static_cast<int>(std::max<long long>(left, 0))) == 1;
        close(handle);
        return done;
    }
    if (error == ESRCH) return true; // no such process: it has ended already
    for (;;) {
        switch (ending_from_proc(process)) {
        case Ending::Ended:
            return true;
        case Ending::Running:
            break;
        case Ending::Unknown:
            std::fprintf(stderr,
                         "cannot tell whether process %d has ended: pidfd_open failed (%s) and /proc "
                         "cannot be read\n",
                         static_cast<int>(process), std::strerror(error));
            std::exit(4);
        }
        if (Clock::now() >= deadline) return false;
        usleep(1000);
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
