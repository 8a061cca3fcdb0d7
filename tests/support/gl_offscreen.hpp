// A real OpenGL ES context for tests: the game's own 675 x 675 window and context request, made
// without a display through SDL's offscreen video driver (Mesa renders on the processor), with
// the GL function table loaded as the game loads it.
//
//     GlOffscreen context;
//     gl::GlContext gl{context.functions()};
//
// The first GlOffscreen of the process makes the window and context; they stay until the process
// ends and later ones make the same context current again. (Closing the last GL window unloads
// the driver, and the leak checker could then no longer tell the driver's own allocations apart.)
// GL state is therefore shared between tests: each test binds and clears what it uses.
#pragma once

#include "gl/gl_functions.hpp"

#include <cstdint>
#include <vector>

namespace druvel::test {

class GlOffscreen {
  public:
    // Chooses SDL's offscreen driver unless SDL_VIDEODRIVER says otherwise. A context that
    // cannot be made stops the test program with SDL's error.
    GlOffscreen();
    GlOffscreen(const GlOffscreen&) = delete;
    GlOffscreen& operator=(const GlOffscreen&) = delete;

    const gl::GlFunctions& functions() const { return functions_; }

    // RGBA bytes of a rectangle of the bound framebuffer, rows bottom first as GL reads them.
    std::vector<std::uint8_t> read_pixels(int x, int y, int width, int height) const;

  private:
    const gl::GlFunctions& functions_;
};

} // namespace druvel::test
