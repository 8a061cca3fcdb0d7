#include "gl_offscreen.hpp"

#include "platform/fatal.hpp"

#include <SDL.h>

#include <cstdlib>
#include <string>

namespace druvel::test {

GlOffscreen::GlOffscreen(std::uint32_t width, std::uint32_t height)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        platform::fatal(std::string("could not start SDL video: ") + SDL_GetError());
    window_ = platform::create_window("Druvel GL test", width, height);
    functions_ = platform::load_gl(window_);
}

GlOffscreen::~GlOffscreen()
{
    SDL_GL_DeleteContext(window_.context);
    SDL_DestroyWindow(window_.handle);
    SDL_Quit();
}

std::vector<std::uint8_t> GlOffscreen::read_pixels(int x, int y, int width, int height) const
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    functions_.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    functions_.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

} // namespace druvel::test
