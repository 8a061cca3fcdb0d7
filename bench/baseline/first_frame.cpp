// Start-up as a player sees it: the time from starting a program to its first frame on screen,
// that is until a window titled "Druvel" shows the Blue room's background (141, 150, 179) at its
// centre, read back from the X server. Then, a second later, the program's peak resident memory.
// The program is ended with SIGTERM. Prints "<milliseconds> <peak resident KiB>".
//
//     first_frame <program> [arguments...]     (needs DISPLAY)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The window titled "Druvel" among the root's children, or 0.
Window find_window(Display* display)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            if (std::strcmp(name, "Druvel") == 0) found = children[i];
            XFree(name);
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

bool shows_first_frame(Display* display, Window window)
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return false;
    XImage* image = XGetImage(display, window, 337, 337, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return pixel == ((141ul << 16) | (150ul << 8) | 179ul);
}

long peak_resident_kib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <program> [arguments...]\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no X server: set DISPLAY\n");
        return 1;
    }
    // A window that is not ours and vanishes mid-query must not end the measurement.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });

    const auto start = Clock::now();
    const pid_t program = fork();
    if (program == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    bool seen = false;
    while (!seen && Clock::now() - start < std::chrono::seconds(30)) {
        const Window window = find_window(display);
        seen = window != 0 && shows_first_frame(display, window);
        if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const auto elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long peak = peak_resident_kib(program);
    kill(program, SIGTERM);
    waitpid(program, nullptr, 0);
    XCloseDisplay(display);
    if (!seen) {
        std::fprintf(stderr, "the first frame did not appear within 30 s\n");
        return 1;
    }
    std::printf("%.1f %ld\n", elapsed.count(), peak);
    return 0;
}
