// The one texture every sprite and room preview is drawn from. During game construction each
// image is placed by a first-fit packer that keeps a free pixel around every image, and its
// pixels are uploaded into the placed rectangle; afterwards only the texture is kept.
#pragma once

#include "gl/gl_context.hpp"

#include <cstdint>
#include <expected>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace druvel::graphics {

// The atlas is 1024 x 1024 pixels; texture coordinates of sprites are computed against this.
inline constexpr std::uint32_t atlas_size_pixels = 1024;

// A rectangle of atlas pixels; x1 and y1 are exclusive. y counts rows from the first stored row,
// which holds an image's top row.
struct AtlasRect {
    std::uint32_t x0 = 0;
    std::uint32_t y0 = 0;
    std::uint32_t x1 = 0;
    std::uint32_t y1 = 0;
    friend bool operator==(const AtlasRect&, const AtlasRect&) = default;
};
std::ostream& operator<<(std::ostream& out, const AtlasRect& rect);

// "Texture atlas overflow", or why an image could not be decoded.
struct AtlasError {
    std::string message;
};
std::ostream& operator<<(std::ostream& out, const AtlasError& error);

struct TextureAtlas {
    std::vector<AtlasRect> placed; // in placement order
    std::uint32_t width = atlas_size_pixels;
    std::uint32_t height = atlas_size_pixels;
    gl::Texture texture; // Rgba, width x height

    // Finds room for a w x h image and records it. Fails with "Texture atlas overflow", and
    // records nothing, when there is none.
    std::expected<AtlasRect, AtlasError> allocate(std::uint32_t w, std::uint32_t h);
    // Decodes an encoded image (PNG), converts it to 8-bit RGBA, places and uploads it.
    std::expected<AtlasRect, AtlasError> add_image(std::span<const std::uint8_t> encoded);
    // Places and uploads `rgba`: w x h pixels, rows top first, r, g, b, a bytes.
    std::expected<AtlasRect, AtlasError> add_pixels(std::span<const std::uint8_t> rgba, std::uint32_t w,
                                                    std::uint32_t h);
};

// An empty atlas over a new 1024 x 1024 Rgba texture.
std::expected<TextureAtlas, gl::GLError> create_texture_atlas(gl::GlContext& gl);

// Cuts a sheet into `count` frames side by side, each (width / count) wide (integer division).
std::vector<AtlasRect> split_frames(AtlasRect sheet, std::uint32_t count);

} // namespace druvel::graphics
