// The frame on the screen, against the recording GL: in the window it is exactly the game's own
// drawing into the window; in fullscreen the same drawing is copied into the picture (or, on a
// screen too small for it, drawn into the picture), and that picture alone goes onto the window,
// cleared to black, scaled and centred.
#include "fake_gl.hpp"
#include "game/builtin_rooms.hpp"
#include "game/render.hpp"
#include "game/view.hpp"
#include "platform/sdl/screen.hpp"
#include "test_world.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>

namespace druvel::platform {
namespace {

using test::FakeGl;

class ScreenTest : public ::testing::Test {
  protected:
    ScreenTest()
    {
        game.rooms = game::builtin_rooms();
        game::testing::add_drawing(game, gl);
        game.mixer = std::make_shared<mixer::Mixer>();
        game.particles = {{5.0f, 5.0f, 0.0f, 0.0f, 0.0f}};
        fake.clear_calls();
    }

    FakeGl fake;
    gl::GlContext gl{fake.functions()};
    game::Game game;
};

TEST_F(ScreenTest, WindowedFrameIsTheGamesOwnDrawingIntoTheWindow)
{
    game::render(game, gl);
    const std::vector<std::string> rendered = fake.calls();
    fake.clear_calls();

    Window window; // windowed: draw_frame never asks SDL about it
    draw_frame(window, game, gl);
    EXPECT_EQ(fake.calls(), rendered);
    EXPECT_FALSE(window.picture.has_value());
}

// The calls that show the frame's way through a fullscreen frame: clears, draws and the copy.
std::vector<std::string> clears_draws_and_copies(const std::vector<std::string>& calls)
{
    std::vector<std::string> kept;
    for (const std::string& call : calls)
        if (call.starts_with("glClearColor") || call.starts_with("glDrawArrays") ||
            call.starts_with("glCopyTexSubImage2D"))
            kept.push_back(call);
    return kept;
}

TEST_F(ScreenTest, FullscreenCopiesTheWindowedFrameThenScalesItOntoBlack)
{
    const ScaledPicture picture = create_picture(gl);
    const GLuint picture_framebuffer = picture.framebuffer.handle.name();
    EXPECT_EQ(picture.texture.width, 675u);
    EXPECT_EQ(picture.texture.height, 675u);
    const std::string background =
        fmt::format("glClearColor({}, {}, {}, {})", 141 / 255.0f, 150 / 255.0f, 179 / 255.0f, 1.0f);
    const std::string copy = "glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, 675, 675)";
    const std::string black = "glClearColor(0, 0, 0, 1)";
    const std::string quad = "glDrawArrays(GL_TRIANGLES, 0, 6)";
    const std::string dust = "glDrawArrays(GL_TRIANGLES, 0, 6)"; // one mote

    const struct {
        int width;
        int height;
        GLuint frame_framebuffer;      // where the game's frame is drawn
        std::vector<std::string> way;  // clears, draws and the copy, in order
        std::array<GLint, 4> viewport; // of the picture on the screen, x and y from the bottom-left
    } screens[] = {
        // 405 rows left over: 202 above the picture, 203 below.
        {1920, 1080, 0, {background, quad, dust, quad, quad, copy, black, quad}, {622, 203, 675, 675}},
        {2560, 1440, 0, {background, quad, dust, quad, quad, copy, black, quad}, {605, 45, 1350, 1350}},
        {675, 675, 0, {background, quad, dust, quad, quad, copy, black, quad}, {0, 0, 675, 675}},
        // Too small for the frame: it goes through the picture's framebuffer, and nothing is copied.
        {640, 480, picture_framebuffer, {background, quad, dust, quad, quad, black, quad}, {80, 0, 480, 480}},
        {1920,
         674,
         picture_framebuffer,
         {background, quad, dust, quad, quad, black, quad},
         {623, 0, 674, 674}},
    };
    for (const auto& screen : screens) {
        SCOPED_TRACE(::testing::Message() << screen.width << "x" << screen.height);
        fake.clear_calls();
        const std::size_t draws_before = fake.draws().size();
        draw_scaled(game, gl, picture, screen.width, screen.height);
        EXPECT_EQ(clears_draws_and_copies(fake.calls()), screen.way);
        const std::vector<FakeGl::Draw> draws(fake.draws().begin() + static_cast<long>(draws_before),
                                              fake.draws().end());
        ASSERT_EQ(draws.size(), 5u); // player, dust, room, speaker; then the picture

        // The game's frame, every draw of it, at 675 x 675 where the windowed frame would be.
        for (std::size_t i = 0; i + 1 < draws.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(draws[i].framebuffer, screen.frame_framebuffer);
            EXPECT_EQ(draws[i].viewport, (std::array<GLint, 4>{0, 0, 675, 675}));
        }

        // The picture over the whole placement, unchanged: the room quad, cells 0..15 onto the
        // viewport, showing the picture's texture at full strength.
        const FakeGl::Draw& shown = draws.back();
        EXPECT_EQ(shown.framebuffer, 0u);
        EXPECT_EQ(shown.viewport, screen.viewport);
        EXPECT_EQ(shown.vertex_array, game.room_quad.vertex_array.name());
        EXPECT_EQ(shown.textures.at(0), picture.texture.handle.name());
        EXPECT_EQ(shown.uniforms.at("u_transform").floats,
                  std::vector<float>(game::world_transform.begin(), game::world_transform.end()));
        EXPECT_EQ(shown.uniforms.at("u_alpha").floats, std::vector<float>{1.0f});
    }
}

// A window whose drawable is not the frame's 675 x 675 (one that a tiling window manager sized, one
// pixel off on either axis, or fullscreen on a 675 x 675 screen) shows the frame scaled through
// the picture, exactly as a scaled frame of that size is drawn; only a 675 x 675 window gets the
// frame straight.
TEST_F(ScreenTest, WindowOfAnotherSizeShowsTheFrameScaled)
{
    const struct {
        int width;
        int height;
        bool fullscreen;
    } windows[] = {
        {1916, 1030, false}, {676, 675, false}, {675, 676, false}, {674, 675, false}, {675, 675, true}};
    for (const auto& size : windows) {
        SCOPED_TRACE(::testing::Message()
                     << size.width << "x" << size.height << (size.fullscreen ? " fullscreen" : " window"));
        Window window;
        window.fullscreen.on = size.fullscreen;
        window.drawable = {size.width, size.height};
        draw_frame(window, game, gl);
        ASSERT_TRUE(window.picture.has_value());

        fake.clear_calls();
        draw_frame(window, game, gl);
        const std::vector<std::string> framed = fake.calls();
        fake.clear_calls();
        draw_scaled(game, gl, *window.picture, size.width, size.height);
        EXPECT_EQ(framed, fake.calls());
    }
}

} // namespace
} // namespace druvel::platform
