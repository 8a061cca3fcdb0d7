// A framebuffer object that renders into one colour texture. It keeps that texture's GL object
// alive for as long as it exists.
#pragma once

#include "gl/gl_handle.hpp"

#include <cstdint>

namespace druvel::gl {

struct Framebuffer {
    GlHandle handle;
    GlHandle texture;         // the colour attachment
    std::uint32_t width = 0;  // pixels, the texture's
    std::uint32_t height = 0; // pixels, the texture's
};

} // namespace druvel::gl
