/*
 * Packs images into one texture and cuts sheets into frames. add_image decodes a PNG and passes
 * the pixels to add_pixels, which asks allocate for a rectangle and uploads into it. allocate both
 * reads and extends `placed`, so an image's position depends on those placed before it, and no
 * function here moves or frees one.
 */
#include "graphics/texture_atlas.hpp"

#include "graphics/png_image.hpp"

#include <algorithm>
#include <cassert>

namespace druvel::graphics {

namespace {

constexpr std::string_view overflow_message = "Texture atlas overflow";

// Whether a w x h image at (x, y), grown by one pixel on every side, overlaps `r`.
bool blocks(const AtlasRect& r, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h)
{
    // With r spanning x 1 to 11, a candidate at x = 11 is blocked (11 > 10), while x = 12 is not
    // (11 > 11 fails), leaving pixel 11 free between them.
    return r.x1 > x - 1 && r.x0 < x + w + 1 && r.y1 > y - 1 && r.y0 < y + h + 1;
}

} // namespace

std::ostream& operator<<(std::ostream& out, const AtlasRect& rect)
{
    return out << "(" << rect.x0 << ", " << rect.y0 << ", " << rect.x1 << ", " << rect.y1 << ")";
}

std::ostream& operator<<(std::ostream& out, const AtlasError& error)
{
    return out << error.message;
}

std::expected<AtlasRect, AtlasError> TextureAtlas::allocate(std::uint32_t w, std::uint32_t h)
{
    // Signed arithmetic: the overlap test looks one pixel left of and above the candidate.
    const std::int64_t W = width;
    const std::int64_t H = height;
    const std::int64_t iw = w;
    const std::int64_t ih = h;
    // One free row is needed above and below, so 1022 is the tallest image that fits 1024 rows.
    if (ih + 2 > H) return std::unexpected(AtlasError{std::string(overflow_message)});
    std::int64_t y = 1;
    for (;;) {
        // Stays at H if nothing blocks this row. An image too wide for the atlas never enters the
        // inner loop, so y becomes H and the check below reports overflow.
        std::int64_t next_y = H;
        std::int64_t x = 1;
        while (x + iw < W) {
            std::int64_t next_x = x;
            bool blocked = false;
            for (const AtlasRect& r : placed) {
                if (!blocks(r, x, y, iw, ih)) continue;
                blocked = true;
                // The smallest y1 + 1 among the blockers wins. A blocker ends at y or lower down,
                // so y grows with each pass.
                if (r.y1 < next_y) next_y = std::int64_t{r.y1} + 1;
                // Jumps past the blocker reaching furthest right. Each blocker has x1 >= x, so x
                // moves on by at least one and the scan ends.
                next_x = std::max(next_x, std::int64_t{r.x1} + 1);
            }
            if (!blocked) {
                const AtlasRect rect{static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                                     static_cast<std::uint32_t>(x + iw), static_cast<std::uint32_t>(y + ih)};
                placed.push_back(rect);
                return rect;
            }
            x = next_x;
        }
        // The row is used up: the next one starts under the lowest-ending image that was in the way.
        y = next_y;
        if (y + ih >= H) return std::unexpected(AtlasError{std::string(overflow_message)});
    }
}

std::expected<AtlasRect, AtlasError> TextureAtlas::add_image(std::span<const std::uint8_t> encoded)
{
    const auto image = decode_png(encoded);
    if (!image) return std::unexpected(AtlasError{"could not decode image: " + image.error()});
    return add_pixels(image->pixels, image->width, image->height);
}

std::expected<AtlasRect, AtlasError> TextureAtlas::add_pixels(std::span<const std::uint8_t> rgba,
                                                              std::uint32_t w, std::uint32_t h)
{
    // Widening w first keeps the product from wrapping at 32 bits.
    assert(rgba.size() == std::size_t{w} * h * 4 && "pixel bytes do not match the size");
    auto rect = allocate(w, h);
    if (!rect) return rect;
    gl::upload_pixels(texture, rect->x0, rect->y0, w, h, rgba.data());
    return rect;
}

std::expected<TextureAtlas, gl::GLError> create_texture_atlas(gl::GlContext& gl)
{
    auto texture = gl.create_texture(gl::TextureFormat::Rgba, atlas_size_pixels, atlas_size_pixels);
    if (!texture) return std::unexpected(texture.error());
    TextureAtlas atlas;
    // The atlas's default width and height equal the size the texture was just created with, which
    // keeps allocated rectangles inside it.
    atlas.texture = std::move(*texture);
    return atlas;
}

std::vector<AtlasRect> split_frames(AtlasRect sheet, std::uint32_t count)
{
    // count must not be zero. A remainder is left unused at the right: 100 pixels in 3 frames
    // gives 33 each, ending at 33, 66 and 99.
    const std::uint32_t frame_width = (sheet.x1 - sheet.x0) / count;
    std::vector<AtlasRect> frames;
    frames.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        frames.push_back({sheet.x0 + i * frame_width, sheet.y0, sheet.x0 + (i + 1) * frame_width, sheet.y1});
    return frames;
}

} // namespace druvel::graphics
