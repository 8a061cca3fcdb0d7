// The GL objects of the frame's picture: the copy of the frame that is shown scaled, 675 x 675,
// in fullscreen and in a window of another size (see screen.hpp).
#pragma once

#include "gl/framebuffer.hpp"
#include "gl/texture.hpp"

namespace druvel::platform {

struct ScaledPicture {
    gl::Texture texture;         // RGB (every window has those channels), nearest filtering
    gl::Framebuffer framebuffer; // on `texture`, for screens too small to draw the frame on
};

} // namespace druvel::platform
