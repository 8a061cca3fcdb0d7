// A GL texture shared by everything that draws from it or into it, and the pixel formats a
// texture can be made with. The game itself uses only Rgba.
#pragma once

#include "gl/gl_handle.hpp"

#include <cstdint>

namespace druvel::gl {

enum class TextureFormat : std::uint8_t {
    R,
    RInteger,
    Rg,
    RgInteger,
    Rgb,
    RgbInteger,
    Bgr,
    BgrInteger,
    Rgba,
    RgbaInteger,
    Bgra,
    BgraInteger,
};

// The internal format given to glTexImage2D, also the format of every later pixel upload.
GLenum texture_enum(TextureFormat format);
// The format of the (empty) data given to glTexImage2D when the texture is made.
GLenum creation_data_enum(TextureFormat format);

// Default-constructed, it is an empty value that names no GL object.
struct Texture {
    SharedGlFunctions functions;
    GlHandle handle;
    std::uint32_t width = 0;  // pixels
    std::uint32_t height = 0; // pixels
    TextureFormat format = TextureFormat::Rgba;
};

// Replaces the w x h pixels at (x, y) with `pixels`: rows one after the other, first row at y,
// tightly packed in the texture's format, one byte per channel.
void upload_pixels(const Texture& texture, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h,
                   const std::uint8_t* pixels);

} // namespace druvel::gl
