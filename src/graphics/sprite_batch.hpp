// Everything the game shows is a textured, coloured quad. A sprite batch collects quads on the
// processor, six vertices each, and is sent to the GPU with one upload and one draw.
#pragma once

#include "base/vec2.hpp"
#include "gl/gl_context.hpp"
#include "graphics/texture_atlas.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory_resource>
#include <vector>

namespace druvel::graphics {

struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
    friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr Color white{1.0f, 1.0f, 1.0f, 1.0f};

// The shader's vertex: a_pos (x, y) in the units of u_transform, a_uv (u, v) across the bound
// texture, a_color (r, g, b, a) multiplying the texel.
struct Vertex {
    float x = 0.0f;
    float y = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    Color color;
    friend bool operator==(const Vertex&, const Vertex&) = default;
};
static_assert(sizeof(Vertex) == 32);
static_assert(offsetof(Vertex, u) == 8 && offsetof(Vertex, color) == 16);

// The vertices come from the batch's memory resource: the heap unless the batch is made with
// another one (a frame's batches use a buffer of the frame's own).
inline constexpr std::size_t vertices_per_quad = 6; // two triangles

struct SpriteBatch {
    std::pmr::vector<Vertex> vertices;
};

// An empty batch whose vertices come from `memory`.
inline SpriteBatch batch_in(std::pmr::memory_resource& memory)
{
    return SpriteBatch{std::pmr::vector<Vertex>(&memory)};
}

// Where a quad goes: its bottom-left (x0, y0) and top-right (x1, y1) corners, y up.
struct Bounds {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
};

using base::Vec2;

// How a sprite's pixels are placed: sprite pixels (px, py) go to x = m11 px + m21 py + m31,
// y = m12 px + m22 py + m32. Stored as m11, m12, m21, m22, m31, m32.
using SpriteTransform = std::array<float, 6>;

// An animation's frames in the atlas and how a frame is normally placed. `origin` (sprite pixels)
// is not used by push_frame; drawing code that places a sprite by a transform of its own (the
// player, mirrored and shrinking) folds the origin into that transform.
struct SpriteSheet {
    std::vector<AtlasRect> frames;
    Vec2 origin;
    SpriteTransform transform{};
};

// Appends the quad that shows `source` (atlas pixels) over `destination`, the image's top row at
// the top.
void push_rect(Bounds destination, AtlasRect source, Color color, SpriteBatch& batch);

// Appends frame `frame` of `sheet`, placed by the sheet's transform and then moved by (x, y).
// A frame the sheet does not have stops the game.
void push_frame(const SpriteSheet& sheet, std::uint32_t frame, float x, float y, Color color,
                SpriteBatch& batch);
// The same, placed by `transform` instead of the sheet's own.
void push_frame(const SpriteSheet& sheet, std::uint32_t frame, const SpriteTransform& transform, float x,
                float y, Color color, SpriteBatch& batch);

// Replaces the mesh's vertices with the batch's (GL_STATIC_DRAW, also when empty).
void upload_batch(gl::Mesh& mesh, const SpriteBatch& batch);

// Uploads the batch into `mesh` and draws it with `program` into `target` (null: the window).
std::expected<void, gl::GLError> draw_batch(gl::GlContext& gl, const gl::Program& program, gl::Mesh& mesh,
                                            const SpriteBatch& batch,
                                            const gl::Framebuffer* target = nullptr);

// The room quad: (0, 0)-(15, 15) in cells showing a whole texture, white. Unlike atlas quads it
// puts v = 0 at the bottom, for textures that were rendered into (their first row is the bottom).
SpriteBatch room_quad_batch();

} // namespace druvel::graphics
