// Start-up time of the real game: from starting the process to its first frame on screen (the
// Blue room's background at the centre of the window), seen through the X server. Needs an X
// server (DISPLAY), e.g. Xvfb:
//
//     Xvfb :5 & DISPLAY=:5 build/release/bench/startup_bench
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The window titled "Druvel" among the root's children, or 0.
Window find_game_window(Display* display)
{
    Window root_return = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count) == 0)
        return 0;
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

// Whether the centre of the window shows the Blue room's background, (141, 150, 179).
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

void BM_StartupToFirstFrame(benchmark::State& state)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        state.SkipWithError("no X server: set DISPLAY");
        return;
    }
    // A window that is not ours and vanishes mid-query must not end the measurement.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    for (auto _ : state) {
        const auto start = Clock::now();
        const pid_t game = fork();
        if (game == 0) {
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            execl(DRUVEL_EXECUTABLE, DRUVEL_EXECUTABLE, static_cast<char*>(nullptr));
            _exit(127);
        }
        bool seen = false;
        while (!seen && Clock::now() - start < std::chrono::seconds(30)) {
            const Window window = find_game_window(display);
            seen = window != 0 && shows_first_frame(display, window);
            if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const auto elapsed = std::chrono::duration<double>(Clock::now() - start);
        kill(game, SIGTERM);
        waitpid(game, nullptr, 0);
        if (!seen) {
            state.SkipWithError("the first frame did not appear within 30 s");
            break;
        }
        state.SetIterationTime(elapsed.count());
    }
    XCloseDisplay(display);
}
BENCHMARK(BM_StartupToFirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
