// The GL layer, the atlas and the sprite program on a real OpenGL ES driver.
#include "gl/gl_context.hpp"
#include "gl_offscreen.hpp"
#include "graphics/sprite_batch.hpp"
#include "graphics/sprite_program.hpp"
#include "graphics/texture_atlas.hpp"
#include "png_bytes.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace druvel::graphics {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Rows of `rgba` (w pixels each) in the opposite order.
Bytes flipped(const Bytes& rgba, std::size_t width)
{
    // The width is in pixels of four bytes. It must not be zero, because the row count below is a
    // division by this value.
    const std::size_t row = width * 4;
    Bytes out;
    // The test runs before the decrement, so with four rows the body sees y as 3, 2, 1 and 0. An
    // empty input is never entered, and the unsigned counter is not used after it wraps.
    for (std::size_t y = rgba.size() / row; y-- > 0;)
        out.insert(out.end(), rgba.begin() + y * row, rgba.begin() + (y + 1) * row);
    return out;
}

// Maps pixels (0..w, 0..h), y up, onto clip space.
gl::UniformValue::Mat3 pixels_to_clip(float w, float h)
{
    // The nine values are three columns, the last of them the translation. With w = 5, x = 0 lands
    // on -1 and x = 5 on 2 / 5 * 5 - 1 = 1.
    return {{2.0f / w, 0, 0, 0, 2.0f / h, 0, -1, -1, 1}};
}

// GoogleTest builds a new fixture for each test, so allocations in one test do not shift the atlas
// places another expects.
class SpriteRenderingTest : public testing::Test {
  protected:
    // A failed ASSERT here leaves only SetUp, but GoogleTest then skips the test body, so no test
    // runs with a half-made program or atlas.
    void SetUp() override
    {
        auto made = create_sprite_program(gl);
        ASSERT_TRUE(made.has_value()) << made.error();
        program = std::move(*made);
        auto made_atlas = create_texture_atlas(gl);
        ASSERT_TRUE(made_atlas.has_value());
        atlas = std::move(*made_atlas);
        mesh = *gl.create_mesh();
    }

    // A cleared w x h target texture, bound.
    gl::Framebuffer cleared_target(std::uint32_t w, std::uint32_t h)
    {
        const gl::Texture color = *gl.create_texture(gl::TextureFormat::Rgba, w, h);
        gl::Framebuffer target = gl.create_framebuffer(color).value();
        // Both calls act on the bound framebuffer, so they must follow its creation. Starting from
        // all zeros means that blending has nothing of the old picture to add to the colours the
        // tests expect.
        functions().glClearColor(0, 0, 0, 0);
        functions().glClear(GL_COLOR_BUFFER_BIT);
        return target;
    }

    const gl::GlFunctions& functions() const { return context.functions(); }

    // Declaration order matters: gl is built from the functions of context, and destruction runs
    // in reverse, so mesh, atlas and program go before gl, and the context goes last.
    test::GlOffscreen context;
    gl::GlContext gl{context.functions()};
    gl::Program program;
    TextureAtlas atlas;
    gl::Mesh mesh;
};

TEST_F(SpriteRenderingTest, SpriteShadersCompileAndLinkWithEveryUniformAndAttributeFound)
{
    ASSERT_EQ(program.uniforms.size(), 3u);
    // OpenGL reports a uniform it cannot find as location -1.
    for (const gl::UniformSlot& slot : program.uniforms)
        EXPECT_GE(slot.location, 0);
    EXPECT_NE(program.uniforms[0].location, program.uniforms[1].location);
    EXPECT_NE(program.uniforms[1].location, program.uniforms[2].location);
    ASSERT_EQ(program.attributes.size(), 3u);
    EXPECT_NE(program.attributes[0].location, program.attributes[1].location);
    EXPECT_NE(program.attributes[1].location, program.attributes[2].location);
}

TEST_F(SpriteRenderingTest, BrokenShaderReturnsTheDriversInfoLog)
{
    // The undeclared name makes compilation fail, and finding it in the message shows that the
    // driver's own log came through.
    auto shader =
        gl.create_shader(GL_FRAGMENT_SHADER, "#version 100\nvoid main()\n{\n    gl_FragColor = nonsense;\n}");
    ASSERT_FALSE(shader.has_value());
    EXPECT_THAT(shader.error().message, testing::HasSubstr("nonsense"));
    EXPECT_THAT(shader.error().message, testing::HasSubstr("error"));
}

TEST_F(SpriteRenderingTest, TextureOfNoPixelsIsNoTargetAndTheDriversStatusSaysWhy)
{
    // A texture of size zero is legal to create, so the failure has to come from the framebuffer's
    // completeness check.
    const gl::Texture empty = *gl.create_texture(gl::TextureFormat::Rgba, 0, 0);
    const auto made = gl.create_framebuffer(empty);
    ASSERT_FALSE(made.has_value());
    EXPECT_EQ(made.error().message,
              "the framebuffer is not complete: status 0x8CD6 (GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT)");
}

TEST_F(SpriteRenderingTest, UnusedUniformHasNoLocationOnTheDriver)
{
    // The compiler drops what the shader never reads, so the program cannot be made with it.
    auto vertex = gl.create_shader(GL_VERTEX_SHADER, sprite_vertex_shader_source());
    auto fragment = gl.create_shader(GL_FRAGMENT_SHADER,
                                     "#version 100\nuniform highp float u_unused;\nvoid main()\n{\n    "
                                     "gl_FragColor = vec4(1.0);\n}");
    ASSERT_TRUE(vertex && fragment);
    gl::ProgramDesc desc = sprite_program_desc(*vertex, *fragment);
    // This replaces the sprite program's own uniform list; the expected message shows that the
    // unused name is the one refused.
    desc.uniforms = {{"u_transform", gl::UniformType::Mat3}, {"u_unused", gl::UniformType::Float}};
    auto made = gl.create_program(desc);
    ASSERT_FALSE(made.has_value());
    EXPECT_EQ(made.error().message, "could not get location for uniform u_unused");
}

TEST_F(SpriteRenderingTest, AtlasPixelsDrawnByPushRectComeBackExactlyTheRightWayUp)
{
    constexpr std::uint32_t w = 5;
    constexpr std::uint32_t h = 4;
    // Rows top first: every pixel different, one fully transparent.
    Bytes image;
    for (std::uint8_t y = 0; y < h; ++y) {
        for (std::uint8_t x = 0; x < w; ++x) {
            const bool transparent = x == 4 && y == 0;
            // Red changes with x and green with y, so a swapped or mirrored axis shows. Red runs
            // from 1 to 201, green from 254 down to 74 and blue stays at 134 or below, so no value
            // overflows its byte.
            image.insert(image.end(), {static_cast<std::uint8_t>(transparent ? 0 : 1 + 50 * x),
                                       static_cast<std::uint8_t>(transparent ? 0 : 254 - 60 * y),
                                       static_cast<std::uint8_t>(transparent ? 0 : 127 + x + y),
                                       static_cast<std::uint8_t>(transparent ? 0 : 255)});
        }
    }
    ASSERT_TRUE(atlas.allocate(75, 15).has_value()); // somewhere other than the corner
    auto rect = atlas.add_pixels(image, w, h);
    ASSERT_TRUE(rect.has_value());

    const gl::Framebuffer target = cleared_target(w, h);
    ASSERT_TRUE(program.set_uniform(transform_slot, pixels_to_clip(w, h)));
    ASSERT_TRUE(program.set_uniform(texture_slot, atlas.texture));
    ASSERT_TRUE(program.set_uniform(alpha_slot, gl::UniformValue::Float{1.0f}));
    SpriteBatch batch;
    push_rect({0, 0, w, h}, *rect, white, batch);
    ASSERT_TRUE(draw_batch(gl, program, mesh, batch, &target));

    // GL reads rows bottom first; the image's top row must be the target's top row.
    EXPECT_EQ(flipped(context.read_pixels(0, 0, w, h), w), image);
    // An OpenGL error flag stays set until it is read, so this one check also catches errors
    // raised by earlier calls.
    EXPECT_EQ(functions().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SpriteRenderingTest, AlphaFadesAllFourChannelsAndTheVertexColorMultiplies)
{
    const Bytes texel{200, 100, 2, 254};
    auto rect = atlas.add_pixels(texel, 1, 1);
    ASSERT_TRUE(rect.has_value());
    const gl::Framebuffer target = cleared_target(2, 1);
    ASSERT_TRUE(program.set_uniform(transform_slot, pixels_to_clip(2, 1)));
    ASSERT_TRUE(program.set_uniform(texture_slot, atlas.texture));
    ASSERT_TRUE(program.set_uniform(alpha_slot, gl::UniformValue::Float{0.5f}));
    SpriteBatch batch;
    push_rect({0, 0, 1, 1}, *rect, white, batch);
    push_rect({1, 0, 2, 1}, *rect, Color{1.0f, 0.5f, 0.0f, 1.0f}, batch);
    ASSERT_TRUE(draw_batch(gl, program, mesh, batch, &target));
    // The first pixel is the texel halved. In the second, green is 100 * 0.5 * 0.5 = 25 and blue
    // is 2 * 0 = 0. The inputs are chosen to halve without rounding, hence alpha 254 for 127.
    // Blending must not multiply the colour by alpha again, or red would be about 50.
    EXPECT_EQ(context.read_pixels(0, 0, 2, 1), (Bytes{100, 50, 1, 127, 100, 25, 0, 127}));
}

TEST_F(SpriteRenderingTest, ImageAddedToTheAtlasIsStoredTopRowFirstAsRgba)
{
    // A grey-and-alpha PNG: it must arrive as RGBA, its top row at the rectangle's first row.
    const Bytes grey_alpha{10, 255, 20, 255, 30, 0, 40, 255, 50, 255, 60, 255};
    const Bytes png = test::encode_png(grey_alpha, 3, 2, PNG_FORMAT_GA);
    ASSERT_TRUE(atlas.allocate(30, 30).has_value());
    auto rect = atlas.add_image(png);
    ASSERT_TRUE(rect.has_value());
    // x0 is 32 = 1 + 30 + 1: a one-pixel margin, the 30 pixels allocated above and a one-pixel
    // gap.
    EXPECT_EQ(*rect, (AtlasRect{32, 1, 35, 3}));

    const gl::Framebuffer reader = gl.create_framebuffer(atlas.texture).value();
    // This reads the atlas storage itself, with no drawing between, so the rows need no flipping.
    // The third pixel keeps its grey of 30 although its alpha is 0: colours are stored as decoded,
    // not multiplied by alpha.
    EXPECT_EQ(context.read_pixels(static_cast<int>(rect->x0), static_cast<int>(rect->y0), 3, 2),
              (Bytes{10, 10, 10, 255, 20, 20, 20, 255, 30, 30, 30, 0,
                     40, 40, 40, 255, 50, 50, 50, 255, 60, 60, 60, 255}));
}

TEST_F(SpriteRenderingTest, DrawIntoTheWindowFillsTheFixedViewport)
{
    const Bytes texel{141, 150, 179, 255};
    auto rect = atlas.add_pixels(texel, 1, 1);
    ASSERT_TRUE(rect.has_value());
    ASSERT_TRUE(program.set_uniform(transform_slot, pixels_to_clip(675, 675)));
    ASSERT_TRUE(program.set_uniform(texture_slot, atlas.texture));
    ASSERT_TRUE(program.set_uniform(alpha_slot, gl::UniformValue::Float{1.0f}));
    // Framebuffer 0 is the window. The opaque black clear makes any pixel the rectangle misses
    // differ from the texel.
    functions().glBindFramebuffer(GL_FRAMEBUFFER, 0);
    functions().glClearColor(0, 0, 0, 1);
    functions().glClear(GL_COLOR_BUFFER_BIT);
    SpriteBatch batch;
    push_rect({0, 0, 675, 675}, *rect, white, batch);
    ASSERT_TRUE(draw_batch(gl, program, mesh, batch));
    // The four corners and the centre would show a viewport that is too small or shifted, as well
    // as colour bleeding in from neighbouring atlas texels at the edges.
    for (const auto& [x, y] : {std::pair{0, 0}, {674, 674}, {0, 674}, {674, 0}, {337, 337}})
        EXPECT_EQ(context.read_pixels(x, y, 1, 1), texel) << x << ", " << y;
}

} // namespace
} // namespace druvel::graphics
