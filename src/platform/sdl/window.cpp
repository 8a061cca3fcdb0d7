#include "platform/sdl/window.hpp"

#include "assets.hpp"
#include "base/fatal.hpp"
#include "base/windows_api.hpp"
#include "graphics/png_image.hpp"
#include "platform/sdl/logging.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <expected>
#include <string>
#include <utility>

namespace druvel::platform {

namespace {

#ifdef _WIN32
// Windows' text for an error code, as SDL words it: up to the line break FormatMessage ends with.
std::string system_message(DWORD code)
{
    std::array<wchar_t, 1024> text{};
    if (FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code, 0, text.data(),
                       static_cast<DWORD>(text.size()), nullptr) == 0)
        return {};
    std::wstring_view wide = text.data();
    wide = wide.substr(0, wide.find(L'\r'));
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size, nullptr,
                        nullptr);
    return utf8;
}
#endif

[[noreturn]] void fatal_sdl(std::string_view what)
{
    base::fatal(std::string(what) + ": " + sdl_error());
}

// OpenGL ES 2.0, or the desktop OpenGL fallback, with RGBA 8888, depth 24, stencil 8, no
// multisampling, hardware accelerated. The framebuffer is deliberately not asked to be
// sRGB-capable: through EGL that makes the driver encode every written colour, and the game's
// colours must come out exact.
void request_context(SDL_GLprofile profile, int major, int minor, WindowPlace place)
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minor);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // A canvas with alpha is blended with the page behind it wherever a frame leaves alpha below 1.
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, place == WindowPlace::PageCanvas ? 0 : 8);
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

// The window with the context last requested, that context current; or SDL's error, with
// nothing left open.
std::expected<Window, std::string> open_window(const std::string& title, std::uint32_t width,
                                               std::uint32_t height)
{
    Window window;
    SdlWindow& sdl = window.sdl;
    sdl.handle = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                  static_cast<int>(width), static_cast<int>(height),
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (sdl.handle == nullptr) return std::unexpected(sdl_error());
    sdl.context = SDL_GL_CreateContext(sdl.handle);
    if (sdl.context == nullptr) {
        std::string error = sdl_error();
        SDL_DestroyWindow(sdl.handle);
        return std::unexpected(std::move(error));
    }
    if (SDL_GL_MakeCurrent(sdl.handle, sdl.context) != 0)
        fatal_sdl("could not make the OpenGL context current");
    return window;
}

const char* gl_string(GLenum name)
{
    const auto get_string = reinterpret_cast<PFNGLGETSTRINGPROC>(SDL_GL_GetProcAddress("glGetString"));
    const GLubyte* text = get_string != nullptr ? get_string(name) : nullptr;
    return text != nullptr ? reinterpret_cast<const char*>(text) : "?";
}

// OpenGL ES 2.0 first; where none can be had (Wine offers no WGL ES profile), desktop OpenGL 2.1+
// with GL_ARB_ES2_compatibility runs the same shaders and table. See docs/workarounds.md.
Window open_window_with_context(const std::string& title, std::uint32_t width, std::uint32_t height,
                                WindowPlace place)
{
    request_context(SDL_GL_CONTEXT_PROFILE_ES, 2, 0, place);
    auto es = open_window(title, width, height);
    if (es) return *es;

    request_context(SDL_GL_CONTEXT_PROFILE_COMPATIBILITY, 2, 1, place);
    auto desktop = open_window(title, width, height);
    if (desktop && !SDL_GL_ExtensionSupported("GL_ARB_ES2_compatibility")) {
        const std::string version = gl_string(GL_VERSION);
        SDL_GL_DeleteContext(desktop->sdl.context);
        SDL_DestroyWindow(desktop->sdl.handle);
        desktop = std::unexpected("OpenGL " + version + " has no GL_ARB_ES2_compatibility");
    }
    if (!desktop) {
        base::fatal("could not create an OpenGL ES 2.0 context (" + es.error() +
                    ") nor a desktop OpenGL 2.1 context with GL_ARB_ES2_compatibility (" + desktop.error() +
                    ")");
    }
    native_log().info("No OpenGL ES 2.0 context ({}); drawing through desktop OpenGL {} on {}", es.error(),
                      gl_string(GL_VERSION), gl_string(GL_RENDERER));
    return *desktop;
}

// The game's icon on the window, for the title bar and the task switcher, which scale it to their
// own sizes: the 64 x 64 export is plenty for them and decodes in a few microseconds. It is built
// in, so a failure to decode it is a fault of the build and fatal, as for the sprite sheets.
void set_icon(SDL_Window* window)
{
    graphics::RgbaImage icon = base::value_or_fatal(graphics::decode_png(assets::icons_druvel_64_png));
    const int width = static_cast<int>(icon.width);
    const int height = static_cast<int>(icon.height);
    constexpr int bytes_per_pixel = 4;
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(icon.pixels.data(), width, height, 8 * bytes_per_pixel,
                                           width * bytes_per_pixel, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) fatal_sdl("could not make the window's icon");
    // SDL copies the pixels into the window's icon before returning, so both can go now.
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

void* lookup_proc(const char* name)
{
    return SDL_GL_GetProcAddress(name);
}

bool on_wayland()
{
    return same_name(SDL_GetCurrentVideoDriver(), "wayland");
}

// A fixed-size window's smallest and largest sizes, which SDL 2.26 sends on X11 but not on Wayland,
// where sway would tile the window; sent before the first frame. See docs/workarounds.md.
void keep_fixed_size_on_wayland(SDL_Window* window, int width, int height)
{
    if (!on_wayland()) return;
    SDL_SetWindowMinimumSize(window, width, height);
    SDL_SetWindowMaximumSize(window, width, height);
}

} // namespace

std::string without_stale_cause(std::string error)
{
#ifdef _WIN32
    const std::string stale = ": " + system_message(ERROR_ENVVAR_NOT_FOUND);
    if (stale.size() > 2 && error.ends_with(stale)) {
        error.resize(error.size() - stale.size());
        error += " (Windows gave no reason)";
    }
#endif
    return error;
}

std::string sdl_error()
{
    return without_stale_cause(SDL_GetError());
}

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

Window create_window(std::string_view title, std::uint32_t width, std::uint32_t height, WindowPlace place)
{
    Window window = open_window_with_context(std::string(title), width, height, place);
    set_icon(window.sdl.handle);
    keep_fixed_size_on_wayland(window.sdl.handle, static_cast<int>(width), static_cast<int>(height));
    window.drawable = drawable_size(window.sdl);
    // Frames are not paced by vertical sync; a driver that cannot turn it off keeps its own. (In a
    // browser the page drives the frames: the interval would choose how.)
    if (place == WindowPlace::Desktop) SDL_GL_SetSwapInterval(0);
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
    // The swap returns nothing: only a failure that SDL records in its error is seen (see present).
    SDL_ClearError();
    SDL_GL_SwapWindow(window.sdl.handle);
    if (const char* error = SDL_GetError(); *error != '\0')
        base::fatal(std::string("could not present the frame: ") + error);
}

DrawableSize drawable_size(const SdlWindow& window)
{
    DrawableSize size;
    SDL_GL_GetDrawableSize(window.handle, &size.width, &size.height);
    return size;
}

bool shows_nothing(const SdlWindow& window)
{
    return (SDL_GetWindowFlags(window.handle) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0;
}

bool has_focus(const SdlWindow& window)
{
    return (SDL_GetWindowFlags(window.handle) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

int refresh_rate_hz(const SdlWindow& window)
{
    // The display's current mode: SDL_GetWindowDisplayMode gives the mode the window would take
    // fullscreen, the display mode nearest its size, whose rate may not be the one shown.
    const int display = SDL_GetWindowDisplayIndex(window.handle);
    SDL_DisplayMode mode{};
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
    return mode.refresh_rate;
}

void keep_own_size(Window& window)
{
    constexpr int frame_pixels = static_cast<int>(base::window_size);
    const PixelSize size{window.drawable.width, window.drawable.height};
    switch (answer_size_change(window.own_size, size, window.fullscreen.on, on_wayland(),
                               std::chrono::steady_clock::now())) {
    case OwnSizeAnswer::Ask:
        SDL_SetWindowSize(window.sdl.handle, frame_pixels, frame_pixels);
        break;
    case OwnSizeAnswer::Refused:
        native_log().debug("The compositor keeps the window at {}x{}: the frame is shown scaled", size.width,
                           size.height);
        break;
    case OwnSizeAnswer::Nothing:
        break;
    }
}

} // namespace druvel::platform
