/*
 * Checks how sprite quads are built on the CPU and then handed to OpenGL. The first tests fill a
 * SpriteBatch from plain rectangles or sheet frames and compare its vertices with hand-computed
 * corners and texture coordinates. The fixture tests then pass batches and the sprite program
 * through a GL context built on a fake, which records the calls, buffer bytes and draws to
 * compare. Both halves depend on one quad order, bottom left, bottom right, top left, bottom
 * right, top right, top left, so vertex 0 and vertex 4 give opposite corners.
 */
#include "fake_gl.hpp"
#include "game_atlas.hpp"
#include "graphics/sprite_batch.hpp"
#include "graphics/sprite_program.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace druvel::graphics {
namespace {

using test::FakeGl;
using Calls = std::vector<std::string>;

constexpr float one_fifteenth = 1.0f / 15.0f;  // 0.06666667
// Half the side of a dust quad in the placement table below, which spans 4/15 of a cell around its
// centre.
constexpr float two_fifteenths = 2.0f / 15.0f; // 0.13333334
// Four different channel values, so a swapped or dropped channel shows up in the comparisons.
constexpr Color tint{0.25f, 0.5f, 0.75f, 1.0f};

// A vertex without its colour, which the tests check separately. Equality is exact on all four
// floats, and the stream operator lets a failed match print readable numbers.
struct Xyuv {
    float x, y, u, v;
    friend bool operator==(const Xyuv&, const Xyuv&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Xyuv& p)
    {
        return out << "(" << p.x << ", " << p.y << ", " << p.u << ", " << p.v << ")";
    }
};

std::vector<Xyuv> positions_and_uvs(const SpriteBatch& batch)
{
    std::vector<Xyuv> out;
    for (const Vertex& v : batch.vertices)
        out.push_back({v.x, v.y, v.u, v.v});
    return out;
}

using test::dust_sheet;
using test::player_sheet;
using test::speaker_sheet;

TEST(SpriteBatch, PushRectLaysOutTwoTrianglesWithTheTopRowAtTheTop)
{
    SpriteBatch batch;
    // The atlas rectangle spans all 1024 units, so its coordinates come out as 0 and 1. Atlas rows
    // count downwards: the bottom corners at y 0 get v 1 and the top corners at y 3 get v 0.
    push_rect({0, 0, 2, 3}, {0, 0, 1024, 1024}, tint, batch);
    EXPECT_THAT(positions_and_uvs(batch),
                testing::ElementsAre(Xyuv{0, 0, 0, 1}, Xyuv{2, 0, 1, 1}, Xyuv{0, 3, 0, 0}, Xyuv{2, 0, 1, 1},
                                     Xyuv{2, 3, 1, 0}, Xyuv{0, 3, 0, 0}));
    for (const Vertex& v : batch.vertices)
        EXPECT_EQ(v.color, tint);
}

TEST(SpriteBatch, TextureCoordinatesAddressTheAtlasInSteps1Over1024)
{
    SpriteBatch batch;
    push_rect({0, 0, 1, 1}, {430, 1, 434, 5}, white, batch);
    push_rect({0, 0, 1, 1}, {1, 1, 1023, 1023}, white, batch);
    // Dividing these small whole numbers by 1024, a power of two, loses nothing in a float, so
    // exact comparison is sound here.
    const float u0 = 430.0f / 1024.0f, v0 = 1.0f / 1024.0f, u1 = 434.0f / 1024.0f, v1 = 5.0f / 1024.0f;
    EXPECT_EQ(batch.vertices[0].u, u0);
    EXPECT_EQ(batch.vertices[0].v, v1);
    EXPECT_EQ(batch.vertices[4].u, u1);
    EXPECT_EQ(batch.vertices[4].v, v0);
    // The second quad starts at vertex 6, so its top right corner is vertex 6 + 4 = 10.
    EXPECT_EQ(batch.vertices[10].u, 1023.0f / 1024.0f);
    EXPECT_EQ(batch.vertices[10].v, 1.0f / 1024.0f);
}

TEST(SpriteBatch, PushFramePlacesTheFrameThroughTheSheetTransform)
{
    const struct {
        std::string name;
        SpriteSheet sheet;
        std::uint32_t frame;
        float x, y;
        float left, bottom, right, top; // of the quad: BL is (left, bottom), TR is (right, top)
    } cases[] = {
        {"player at (2, 2)", player_sheet(), 0, 2, 2, 1.5f, 1.5f, 2.5f, 2.5f},
        {"player's last frame", player_sheet(), 8, 7, 3, 6.5f, 2.5f, 7.5f, 3.5f},
        {"dust centred on (5, 5)", dust_sheet(), 0, 5, 5, 5 - two_fifteenths, 5 - two_fifteenths,
         5 + two_fifteenths, 5 + two_fifteenths},
        {"speaker in pixels", speaker_sheet(), 1, 8, 645, 8, 645, 26, 667},
    };
    for (const auto& c : cases) {
        SpriteBatch batch;
        push_frame(c.sheet, c.frame, c.x, c.y, tint, batch);
        // Stops here on a wrong size, since the checks below index up to vertex 4.
        ASSERT_EQ(batch.vertices.size(), 6u) << c.name;
        const auto& v = batch.vertices;
        EXPECT_FLOAT_EQ(v[0].x, c.left) << c.name;
        EXPECT_FLOAT_EQ(v[0].y, c.bottom) << c.name;
        EXPECT_FLOAT_EQ(v[4].x, c.right) << c.name;
        EXPECT_FLOAT_EQ(v[4].y, c.top) << c.name;
        // The six corners and texture coordinates in the quad's fixed order.
        const AtlasRect& r = c.sheet.frames[c.frame];
        const float u0 = r.x0 / 1024.0f, v0 = r.y0 / 1024.0f, u1 = r.x1 / 1024.0f, v1 = r.y1 / 1024.0f;
        // The expected corners reuse the batch's own x and y, because the matcher compares exactly
        // while the positions above are allowed rounding. This part therefore checks corner order
        // and texture coordinates.
        EXPECT_THAT(positions_and_uvs(batch),
                    testing::ElementsAre(Xyuv{v[0].x, v[0].y, u0, v1}, Xyuv{v[4].x, v[0].y, u1, v1},
                                         Xyuv{v[0].x, v[4].y, u0, v0}, Xyuv{v[4].x, v[0].y, u1, v1},
                                         Xyuv{v[4].x, v[4].y, u1, v0}, Xyuv{v[0].x, v[4].y, u0, v0}))
            << c.name;
        for (const Vertex& vertex : v)
            EXPECT_EQ(vertex.color, tint) << c.name;
    }
}

TEST(SpriteBatch, PlayerFrameCoversItsPositionExactly)
{
    SpriteBatch batch;
    push_frame(player_sheet(), 0, 2, 2, white, batch);
    // Exact comparison, unlike the table above: a frame 15 units wide at a scale of 1/15 must fill
    // one whole cell, from 1.5 to 2.5, with no rounding left over.
    EXPECT_EQ(batch.vertices[0].x, 1.5f);
    EXPECT_EQ(batch.vertices[0].y, 1.5f);
    EXPECT_EQ(batch.vertices[4].x, 2.5f);
    EXPECT_EQ(batch.vertices[4].y, 2.5f);
}

TEST(SpriteBatch, NegativeScaleMirrorsTheFrame)
{
    SpriteSheet mirrored = player_sheet();
    // The x scale is negative and the x shift is +0.5 to make up for it. The frame's left edge
    // lands at 2 + 0.5 = 2.5 and its right edge at 2 + 0.5 - 15/15 = 1.5, the same cell as
    // unmirrored.
    mirrored.transform = {-one_fifteenth, 0, 0, one_fifteenth, 0.5f, -0.5f};
    SpriteBatch batch;
    push_frame(mirrored, 0, 2, 2, white, batch);
    // BL is now right of BR; the texture coordinates keep their places.
    EXPECT_GT(batch.vertices[0].x, batch.vertices[1].x);
    EXPECT_FLOAT_EQ(batch.vertices[0].x, 2.5f);
    EXPECT_FLOAT_EQ(batch.vertices[1].x, 1.5f);
    EXPECT_EQ(batch.vertices[0].u, 275.0f / 1024.0f);
    EXPECT_EQ(batch.vertices[1].u, 290.0f / 1024.0f);
}

TEST(SpriteBatch, QuadsAppendSixVerticesEach)
{
    SpriteBatch batch;
    for (std::uint32_t frame = 0; frame < 3; ++frame)
        push_frame(dust_sheet(), frame, 1, 1, white, batch);
    push_rect({0, 0, 1, 1}, {0, 0, 1, 1}, white, batch);
    // Three frames and one rectangle make 4 * 6 = 24 vertices; nothing is shared between quads or
    // cleared between pushes.
    EXPECT_EQ(batch.vertices.size(), 24u);
}

TEST(SpriteSheet, SheetsHoldTheirFramesSideBySide)
{
    EXPECT_EQ(dust_sheet().frames.size(), 3u);
    EXPECT_EQ(player_sheet().frames.size(), 9u);
    EXPECT_EQ(speaker_sheet().frames.size(), 2u);
    // Frame 0 starts at x 275 and each frame is 15 wide, so frame 8 starts at 275 + 8 * 15 = 395.
    EXPECT_EQ(player_sheet().frames[8], (AtlasRect{395, 1, 410, 16}));
}

TEST(SpriteBatchDeathTest, FrameTheSheetDoesNotHaveStopsTheGame)
{
    SpriteBatch batch;
    push_frame(dust_sheet(), 2, 5, 5, white, batch); // the last frame is fine
    // The death test runs the call in a child process and matches the text against its error
    // output. Where death tests are not supported, the check is skipped.
    EXPECT_DEATH_IF_SUPPORTED(push_frame(dust_sheet(), 3, 5, 5, white, batch),
                              "index out of range: the sheet has 3 frames but the index is 3");
}

class SpriteMeshTest : public testing::Test {
  protected:
    // Must stay declared before the context: the context is built from its function table, and
    // members are destroyed in reverse order, so the fake outlives it.
    FakeGl fake;
    gl::GlContext gl{fake.functions()};
};

TEST_F(SpriteMeshTest, UploadReplacesTheMeshVerticesWithStaticDraw)
{
    gl::Mesh mesh = *gl.create_mesh(); // vertex array 1, buffer 2
    const SpriteBatch quad = room_quad_batch();
    // Drops the calls that created the mesh, so the exact list below holds just those of the
    // upload.
    fake.clear_calls();
    upload_batch(mesh, quad);
    EXPECT_EQ(fake.calls(), (Calls{"glBindVertexArray(1)", "glBindBuffer(GL_ARRAY_BUFFER, 2)",
                                   "glBufferData(GL_ARRAY_BUFFER, 192, data, GL_STATIC_DRAW)"}));
    EXPECT_EQ(mesh.vertex_count, 6u);
    const auto bytes = fake.buffer_bytes(2);
    // Six vertices of 32 bytes each. The size is asserted first because memcmp reads that many
    // bytes from both sides.
    ASSERT_EQ(bytes.size(), 192u);
    EXPECT_EQ(std::memcmp(bytes.data(), quad.vertices.data(), bytes.size()), 0);
}

TEST_F(SpriteMeshTest, EmptyBatchIsUploadedAndDrawnAsZeroVertices)
{
    gl::Program program = *create_sprite_program(gl);
    ASSERT_TRUE(program.set_uniform(transform_slot, gl::UniformValue::Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}}));
    ASSERT_TRUE(program.set_uniform(texture_slot, *gl.create_texture(gl::TextureFormat::Rgba, 4, 4)));
    ASSERT_TRUE(program.set_uniform(alpha_slot, gl::UniformValue::Float{1.0f}));
    gl::Mesh mesh = *gl.create_mesh();
    // A stale count, so that the zero checked below must have been written by the draw.
    mesh.vertex_count = 6;
    fake.clear_calls();
    ASSERT_TRUE(draw_batch(gl, program, mesh, SpriteBatch{}).has_value());
    EXPECT_EQ(mesh.vertex_count, 0u);
    EXPECT_THAT(fake.calls(), testing::Contains("glBufferData(GL_ARRAY_BUFFER, 0, null, GL_STATIC_DRAW)"));
    EXPECT_EQ(fake.calls().back(), "glDrawArrays(GL_TRIANGLES, 0, 0)");
}

TEST_F(SpriteMeshTest, DrawnBatchReachesTheGpuAsItsVertices)
{
    gl::Program program = *create_sprite_program(gl);
    const gl::Texture atlas = *gl.create_texture(gl::TextureFormat::Rgba, 1024, 1024);
    // Read column by column, this maps x to 2x - 1 and y likewise, taking 0..1 to the -1..1 of
    // clip space.
    ASSERT_TRUE(program.set_uniform(transform_slot, gl::UniformValue::Mat3{{2, 0, 0, 0, 2, 0, -1, -1, 1}}));
    ASSERT_TRUE(program.set_uniform(texture_slot, atlas));
    ASSERT_TRUE(program.set_uniform(alpha_slot, gl::UniformValue::Float{0.5f}));
    gl::Mesh mesh = *gl.create_mesh();
    SpriteBatch batch;
    push_frame(dust_sheet(), 1, 3, 4, tint, batch);
    ASSERT_TRUE(draw_batch(gl, program, mesh, batch).has_value());

    ASSERT_EQ(fake.draws().size(), 1u);
    const FakeGl::Draw& draw = fake.draws()[0];
    // The vertices arrive as the batch holds them, around (3, 4): the transform travels as a
    // uniform and is applied in the vertex shader.
    EXPECT_EQ(draw.vertices<Vertex>(), std::vector<Vertex>(batch.vertices.begin(), batch.vertices.end()));
    EXPECT_EQ(draw.count, 6);
    EXPECT_EQ(draw.framebuffer, 0u);
    EXPECT_EQ(draw.textures.at(0), atlas.handle.name());
    EXPECT_EQ(draw.uniforms.at("u_alpha").floats, std::vector<float>{0.5f});
    // A sampler uniform holds a texture unit, here 0, and not the texture's name, which is checked
    // on that unit above.
    EXPECT_EQ(draw.uniforms.at("u_texture").ints, std::vector<GLint>{0});
}

TEST(SpriteBatch, RoomQuadCoversFifteenCellsWithVZeroAtTheBottom)
{
    const SpriteBatch quad = room_quad_batch();
    // Here v runs upwards with y, the reverse of the atlas quads, where the bottom corners have
    // the larger v.
    EXPECT_THAT(positions_and_uvs(quad),
                testing::ElementsAre(Xyuv{0, 0, 0, 0}, Xyuv{15, 0, 1, 0}, Xyuv{0, 15, 0, 1},
                                     Xyuv{15, 0, 1, 0}, Xyuv{15, 15, 1, 1}, Xyuv{0, 15, 0, 1}));
    for (const Vertex& v : quad.vertices)
        EXPECT_EQ(v.color, white);
}

TEST(SpriteProgram, SourcesAreTheBuiltInShadersByteForByte)
{
    const std::string_view vertex = sprite_vertex_shader_source();
    const std::string_view fragment = sprite_fragment_shader_source();
    // The exact sizes catch any edit to the sources, even one in whitespace that the checks below
    // would miss.
    EXPECT_EQ(vertex.size(), 300u);
    EXPECT_EQ(fragment.size(), 268u);
    for (const std::string_view source : {vertex, fragment}) {
        EXPECT_TRUE(source.starts_with("#version 100\n"));
        EXPECT_TRUE(source.ends_with("\n}"));
        EXPECT_EQ(source.find('\r'), std::string_view::npos);
    }
    EXPECT_NE(vertex.find("    gl_Position = vec4((u_transform * vec3(a_pos, 1.0)).xy, 0.0, 1.0);\n"),
              std::string_view::npos);
    // The two spaces after the equals sign are part of the expected text. Colour and alpha are
    // both multiplied by u_alpha, so a fade scales all four channels.
    EXPECT_NE(fragment.find("    gl_FragColor =  vec4(color.rgb * u_alpha, color.a * u_alpha) * v_color;\n"),
              std::string_view::npos);
}

TEST_F(SpriteMeshTest, SpriteProgramCompilesVertexThenFragmentAndDeclaresItsSlotsAndLayout)
{
    auto program = create_sprite_program(gl);
    ASSERT_TRUE(program.has_value()) << program.error();
    EXPECT_EQ(fake.calls()[0], "glCreateShader(GL_VERTEX_SHADER) -> 1");
    EXPECT_EQ(fake.shader_source(1), sprite_vertex_shader_source());
    // The vertex shader accounts for calls 0 to 3, so an added or removed call in its compilation
    // moves this index.
    EXPECT_EQ(fake.calls()[4], "glCreateShader(GL_FRAGMENT_SHADER) -> 2");
    EXPECT_EQ(fake.shader_source(2), sprite_fragment_shader_source());
    // A superset match, since other calls whose names begin with glGet may be recorded too. The
    // program is object 3 because the two shaders took names 1 and 2.
    EXPECT_THAT(
        fake.calls_starting_with("glGet"),
        testing::IsSupersetOf(
            {"glGetUniformLocation(3, \"u_transform\") -> 0", "glGetUniformLocation(3, \"u_texture\") -> 1",
             "glGetUniformLocation(3, \"u_alpha\") -> 2", "glGetAttribLocation(3, \"a_pos\") -> 0",
             "glGetAttribLocation(3, \"a_uv\") -> 1", "glGetAttribLocation(3, \"a_color\") -> 2"}));
    EXPECT_THAT(program->uniform_types, testing::ElementsAre(gl::UniformType::Mat3, gl::UniformType::Texture,
                                                             gl::UniformType::Float));
    // Eight floats of 4 bytes: two for position at offset 0, two for texture coordinates at 8 and
    // four for colour at 16. This must agree with the layout of Vertex, whose bytes are uploaded
    // unchanged.
    EXPECT_EQ(program->stride, 32u);
    const auto& a = program->attributes;
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(std::tuple(a[0].components, a[0].offset, a[0].type),
              std::tuple(2u, 0u, gl::AttributeType::Float));
    EXPECT_EQ(std::tuple(a[1].components, a[1].offset, a[1].type),
              std::tuple(2u, 8u, gl::AttributeType::Float));
    EXPECT_EQ(std::tuple(a[2].components, a[2].offset, a[2].type),
              std::tuple(4u, 16u, gl::AttributeType::Float));
}

TEST_F(SpriteMeshTest, SpriteProgramStopsAtTheFirstShaderThatDoesNotCompile)
{
    fake.compile_status = GL_FALSE;
    fake.shader_log = "0:1(1): error: broken";
    auto program = create_sprite_program(gl);
    ASSERT_FALSE(program.has_value());
    EXPECT_EQ(program.error().message, "0:1(1): error: broken");
    // One created shader shows that the failure in the vertex shader ended the work before the
    // fragment shader was begun.
    EXPECT_EQ(fake.calls_starting_with("glCreateShader").size(), 1u);
}

} // namespace
} // namespace druvel::graphics
