#include "gl_offscreen.hpp"

#include "base/fatal.hpp"
#include "platform/sdl/window.hpp"

#include <SDL.h>

#include <string>

namespace druvel::test {

namespace {

struct ProcessContext {
    platform::Window window;
    gl::GlFunctions functions;
};

// Made on first use and never closed (see the header).
ProcessContext& process_context()
{
    static ProcessContext* context = [] {
        // Headless unless SDL_VIDEODRIVER names another driver (a hint gives way to the variable).
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        platform::start_video();
        auto* made = new ProcessContext;
        made->window = platform::create_window("Druvel GL test", 675, 675);
        made->functions = platform::load_gl();
        return made;
    }();
    if (SDL_GL_MakeCurrent(context->window.sdl.handle, context->window.sdl.context) != 0)
        base::fatal(std::string("could not make the test context current: ") + SDL_GetError());
    return *context;
}

} // namespace

GlOffscreen::GlOffscreen() : functions_(process_context().functions) {}

std::vector<std::uint8_t> GlOffscreen::read_pixels(int x, int y, int width, int height) const
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    functions_.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    functions_.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

} // namespace druvel::test
