// A real OpenGL ES context for tests: the game's own window and context request, made without a
// display through SDL's offscreen video driver (Mesa renders on the processor), with the GL
// function table loaded as the game loads it.
//
//     GlOffscreen context;
//     gl::GlContext gl{context.functions()};
#pragma once

#include "gl/gl_functions.hpp"
#include "platform/native/window.hpp"

#include <cstdint>
#include <vector>

namespace druvel::test {

class GlOffscreen {
  public:
    // Chooses SDL's offscreen driver unless SDL_VIDEODRIVER says otherwise. A context that
    // cannot be made stops the test program with SDL's error.
    explicit GlOffscreen(std::uint32_t width = 675, std::uint32_t height = 675);
    ~GlOffscreen();
    GlOffscreen(const GlOffscreen&) = delete;
    GlOffscreen& operator=(const GlOffscreen&) = delete;

    const gl::GlFunctions& functions() const { return functions_; }

    // RGBA bytes of a rectangle of the bound framebuffer, rows bottom first as GL reads them.
    std::vector<std::uint8_t> read_pixels(int x, int y, int width, int height) const;

  private:
    platform::Window window_;
    gl::GlFunctions functions_;
};

} // namespace druvel::test
