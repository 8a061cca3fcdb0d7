/*
 * Turns sprites and rectangles into textured triangles in memory and hands them to the GPU.
 * push_rect and both push_frame overloads work out four corners and end in push_quad, which
 * appends the vertices to the batch. Pushes accumulate, in order, until draw_batch uploads them
 * into a mesh and draws them. The room quad is written out by hand because its v runs the other
 * way.
 */
#include "graphics/sprite_batch.hpp"

#include "base/fatal.hpp"

#include <fmt/format.h>

#include <cassert>

namespace druvel::graphics {

namespace {

// 1 / 1024: texture coordinates address the 1024 x 1024 atlas.
constexpr float atlas_texel = 0.0009765625f;
// A power of two is exact in float, so the comparison has no rounding error; changing the atlas
// size alone stops the build.
static_assert(atlas_texel * atlas_size_pixels == 1.0f);

struct Corner {
    float x;
    float y;
};

// Two triangles BL BR TL and BR TR TL; v0 is the image's top row, shown at the top.
void push_quad(Corner bl, Corner br, Corner tl, Corner tr, AtlasRect source, Color color, SpriteBatch& batch)
{
    // A source from x0 = 256 to x1 = 320 gives u0 = 0.25 and u1 = 0.25 + 64 / 1024 = 0.3125. The
    // differences are unsigned, so x1 and y1 must not be below x0 and y0.
    const float u0 = static_cast<float>(source.x0) * atlas_texel;
    const float v0 = static_cast<float>(source.y0) * atlas_texel;
    const float u1 = u0 + static_cast<float>(source.x1 - source.x0) * atlas_texel;
    const float v1 = v0 + static_cast<float>(source.y1 - source.y0) * atlas_texel;
    // The bottom corners take v1 and the top ones v0, because atlas rows count downwards while y
    // goes up.
    batch.vertices.insert(batch.vertices.end(), {
                                                    Vertex{bl.x, bl.y, u0, v1, color},
                                                    Vertex{br.x, br.y, u1, v1, color},
                                                    Vertex{tl.x, tl.y, u0, v0, color},
                                                    Vertex{br.x, br.y, u1, v1, color},
                                                    Vertex{tr.x, tr.y, u1, v0, color},
                                                    Vertex{tl.x, tl.y, u0, v0, color},
                                                });
}

} // namespace

void push_rect(Bounds destination, AtlasRect source, Color color, SpriteBatch& batch)
{
    const Bounds& d = destination;
    push_quad({d.x0, d.y0}, {d.x1, d.y0}, {d.x0, d.y1}, {d.x1, d.y1}, source, color, batch);
}

void push_frame(const SpriteSheet& sheet, std::uint32_t frame, float x, float y, Color color,
                SpriteBatch& batch)
{
    push_frame(sheet, frame, sheet.transform, x, y, color, batch);
}

void push_frame(const SpriteSheet& sheet, std::uint32_t frame, const SpriteTransform& transform, float x,
                float y, Color color, SpriteBatch& batch)
{
    // Checked first because indexing a vector does not check: with 4 frames, 3 is the last valid
    // index.
    if (frame >= sheet.frames.size()) {
        base::fatal(
            fmt::format("sprite frame index out of range: the sheet has {} frames but the index is {}",
                        sheet.frames.size(), frame));
    }
    const AtlasRect& source = sheet.frames[frame];
    const float w = static_cast<float>(source.x1 - source.x0);
    const float h = static_cast<float>(source.y1 - source.y0);
    // Written out term by term, in this order, so every build rounds the same way.
    const auto place = [&](float px, float py) {
        // The names bind in storage order. With {2, 0, 0, 2, 5, 0} and (x, y) = (10, 0), sprite
        // pixel (16, 0) lands at 2 * 16 + 5 + 10 = 47, height 0.
        const auto& [m11, m12, m21, m22, m31, m32] = transform;
        return Corner{m11 * px + m21 * py + m31 + x, m12 * px + m22 * py + m32 + y};
    };
    // py = 0 is passed as the bottom edge, so the image's top row lies at py = h before the
    // transform.
    push_quad(place(0.0f, 0.0f), place(w, 0.0f), place(0.0f, h), place(w, h), source, color, batch);
}

void upload_batch(gl::Mesh& mesh, const SpriteBatch& batch)
{
    // The byte view and the count describe the same vertices: one quad is 6 vertices of 32 bytes,
    // 192 in all.
    gl::upload_vertices(mesh, std::as_bytes(std::span(batch.vertices)),
                        static_cast<std::uint32_t>(batch.vertices.size()));
}

std::expected<void, gl::GLError> draw_batch(gl::GlContext& gl, const gl::Program& program, gl::Mesh& mesh,
                                            const SpriteBatch& batch, const gl::Framebuffer* target)
{
    // The upload comes first because it also sets the vertex count the draw uses.
    upload_batch(mesh, batch);
    return gl.draw(program, mesh, target);
}

SpriteBatch room_quad_batch()
{
    constexpr float side = 15.0f; // cells
    // Same triangle order as push_quad, but v = 0 sits at y = 0. The vertices use the default
    // memory resource.
    return SpriteBatch{{
        Vertex{0.0f, 0.0f, 0.0f, 0.0f, white},
        Vertex{side, 0.0f, 1.0f, 0.0f, white},
        Vertex{0.0f, side, 0.0f, 1.0f, white},
        Vertex{side, 0.0f, 1.0f, 0.0f, white},
        Vertex{side, side, 1.0f, 1.0f, white},
        Vertex{0.0f, side, 0.0f, 1.0f, white},
    }};
}

} // namespace druvel::graphics
