// Fullscreen frames on a real OpenGL ES driver: shown at factor 1 the picture is the windowed
// frame, every pixel of it; at factor 2 every frame pixel becomes a 2 x 2 square of that same
// colour (nearest-neighbour, nothing blended between neighbours). The test window is 675 x 675,
// so at factor 2 it shows the picture's bottom-left quarter.
#include "game/new_game.hpp"
#include "game/render.hpp"
#include "gl_offscreen.hpp"
#include "platform/sdl/screen.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace druvel::platform {
namespace {

using base::Vec2;

constexpr int frame_pixels = 675;

// The RGB of pixel (x, y) counted from the bottom-left corner of a 675-wide read-back.
std::uint32_t rgb_at(const std::vector<std::uint8_t>& pixels, int x, int y)
{
    const auto i = static_cast<std::size_t>((y * frame_pixels + x) * 4);
    return (std::uint32_t{pixels[i]} << 16) | (std::uint32_t{pixels[i + 1]} << 8) | pixels[i + 2];
}

TEST(FullscreenDrawing, ScaledFrameIsTheWindowedFrameByNearestNeighbour)
{
    test::GlOffscreen context;
    gl::GlContext gl{context.functions()};
    game::Game game = game::new_game(gl, std::make_shared<mixer::Mixer>());
    // The player at its starting place has its feet exactly on a row of pixel centres; a dust
    // mote is drawn with blending.
    ASSERT_EQ(game.player.pos, (Vec2{2.0f, 2.0f}));
    game.particles = {{5.0f, 1.2f, 0.0f, 0.0f, 0.05f}};
    const ScaledPicture picture = create_picture(gl);

    game::render(game, gl);
    const std::vector<std::uint8_t> windowed = context.read_pixels(0, 0, frame_pixels, frame_pixels);

    for (const int factor : {1, 2}) {
        SCOPED_TRACE(factor);
        const int size = frame_pixels * factor;
        draw_scaled(game, gl, picture, size, size);
        const std::vector<std::uint8_t> shown = context.read_pixels(0, 0, frame_pixels, frame_pixels);
        int differing = 0;
        for (int y = 0; y < frame_pixels; ++y)
            for (int x = 0; x < frame_pixels; ++x)
                if (rgb_at(shown, x, y) != rgb_at(windowed, x / factor, y / factor)) ++differing;
        EXPECT_EQ(differing, 0) << "window pixels that are not their frame pixel's colour";
    }
}

} // namespace
} // namespace druvel::platform
