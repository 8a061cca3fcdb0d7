#include "platform/native/window.hpp"

#include "base/fatal.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace druvel::platform {

namespace {

[[noreturn]] void fatal_sdl(std::string_view what)
{
    base::fatal(std::string(what) + ": " + SDL_GetError());
}

void request_context()
{
    // OpenGL ES 2.0 exactly, RGBA 8888, depth 24, stencil 8, no multisampling, hardware
    // accelerated. The framebuffer is deliberately not asked to be sRGB-capable: through EGL that
    // makes the driver encode every written colour, and the game's colours must come out exact.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    SDL_GL_SetAttribute(SDL_GL_STEREO, 0);
    SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
}

// SDL's video drivers that open no window anyone can see.
constexpr std::array<std::string_view, 3> windowless_drivers{"offscreen", "dummy", "evdev"};

bool same_name(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Whether SDL_VIDEODRIVER (a comma-separated list of driver names) names `driver`.
bool asked_for(std::string_view driver)
{
    const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (hint == nullptr) return false;
    std::string_view names = hint;
    while (!names.empty()) {
        const std::size_t comma = names.find(',');
        if (same_name(names.substr(0, comma), driver)) return true;
        if (comma == std::string_view::npos) break;
        names.remove_prefix(comma + 1);
    }
    return false;
}

void* lookup_proc(const char* name)
{
    return SDL_GL_GetProcAddress(name);
}

} // namespace

void start_video()
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0) fatal_sdl("there is no display to show the window on");
    const std::string_view driver = SDL_GetCurrentVideoDriver();
    const bool windowless = std::ranges::any_of(
        windowless_drivers, [&](std::string_view name) { return same_name(name, driver); });
    if (windowless && !asked_for(driver)) {
        base::fatal("there is no display to show the window on: SDL could only start its \"" +
                    std::string(driver) +
                    "\" video driver, which shows no window (is DISPLAY or WAYLAND_DISPLAY set?)");
    }
}

Window create_window(std::string_view title, std::uint32_t width, std::uint32_t height)
{
    request_context();
    Window window;
    window.handle = SDL_CreateWindow(std::string(title).c_str(), SDL_WINDOWPOS_UNDEFINED,
                                     SDL_WINDOWPOS_UNDEFINED, static_cast<int>(width),
                                     static_cast<int>(height), SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (window.handle == nullptr) fatal_sdl("could not create the window");
    window.context = SDL_GL_CreateContext(window.handle);
    if (window.context == nullptr) fatal_sdl("could not create an OpenGL ES 2.0 context");
    if (SDL_GL_MakeCurrent(window.handle, window.context) != 0)
        fatal_sdl("could not make the OpenGL context current");
    // Frames are not paced by vertical sync; a driver that cannot turn it off keeps its own.
    SDL_GL_SetSwapInterval(0);
    return window;
}

gl::GlFunctions load_gl()
{
    auto functions = gl::load_gl_functions(&lookup_proc);
    if (!functions) base::fatal(functions.error());
    return *functions;
}

void present(Window& window)
{
    // The swap itself reports nothing; a failed one leaves SDL's error set (through EGL a lost
    // context or surface does; through GLX nothing is reported).
    SDL_ClearError();
    SDL_GL_SwapWindow(window.handle);
    if (const char* error = SDL_GetError(); *error != '\0')
        base::fatal(std::string("could not present the frame: ") + error);
}

void drawable_size(const Window& window, int& width, int& height)
{
    SDL_GL_GetDrawableSize(window.handle, &width, &height);
}

} // namespace druvel::platform
