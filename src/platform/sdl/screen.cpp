/*
 * Draws a frame straight to the window, or by way of a picture texture that is then drawn scaled
 * and centred on black. draw_frame chooses with shows_frame_unscaled, the test input_record also
 * uses, so cursor positions agree with what is on screen. The texture and its framebuffer are kept
 * in the window from one scaled frame to the next.
 */
#include "platform/sdl/screen.hpp"

#include "base/fatal.hpp"
#include "base/window_size.hpp"
#include "game/render.hpp"
#include "game/view.hpp"
#include "graphics/sprite_program.hpp"
#include "platform/sdl/fullscreen.hpp"

namespace druvel::platform {

namespace {

using base::value_or_fatal;

void set(gl::Program& program, std::size_t slot, gl::UniformValue value)
{
    value_or_fatal(program.set_uniform(slot, std::move(value)));
}

} // namespace

ScaledPicture create_picture(gl::GlContext& gl)
{
    gl::Texture texture =
        value_or_fatal(gl.create_texture(gl::TextureFormat::Rgb, base::window_size, base::window_size));
    // Has to come before the return, which moves `texture` away.
    gl::Framebuffer framebuffer = value_or_fatal(gl.create_framebuffer(texture));
    return ScaledPicture{std::move(texture), std::move(framebuffer)};
}

void draw_scaled(game::Game& game, gl::GlContext& gl, const ScaledPicture& picture, int width, int height)
{
    constexpr int frame_pixels = static_cast<int>(base::window_size);
    // Copying from the window needs the whole frame drawn there, so both sides must reach 675:
    // 1920 x 1080 is copied, while 1366 x 600 goes through the framebuffer.
    if (width >= frame_pixels && height >= frame_pixels) {
        game::render(game, gl);
        gl.copy_from_window(picture.texture);
    } else {
        game::render(game, gl, &picture.framebuffer);
    }

    // The picture's texels come out unchanged (white, alpha 1, over black).
    const PicturePlacement placement = place_picture(width, height);
    // Wipes the frame just rendered to the window, which would otherwise show around the picture.
    gl.clear(nullptr, 0.0f, 0.0f, 0.0f, 1.0f);
    set(game.program, graphics::transform_slot, gl::UniformValue::Mat3{game::world_transform});
    set(game.program, graphics::texture_slot, picture.texture);
    set(game.program, graphics::alpha_slot, gl::UniformValue::Float{1.0f});
    // The room quad covers the whole viewport and shows a whole drawn texture the right way up;
    // the viewport counts its rows from the bottom.
    const gl::WindowArea area{placement.x, height - placement.y - placement.size, placement.size,
                              placement.size};
    // At a height of 1000 and factor 1, 325 rows are left over: placement.y is 162, and the area
    // starts at row 1000 - 162 - 675 = 163 from the bottom.
    value_or_fatal(gl.draw_into_area(game.program, game.room_quad, area));
}

bool shows_frame_unscaled(const Window& window)
{
    constexpr int frame_pixels = static_cast<int>(base::window_size);
    return !window.fullscreen.on && window.drawable.width == frame_pixels &&
           window.drawable.height == frame_pixels;
}

void draw_frame(Window& window, game::Game& game, gl::GlContext& gl)
{
    if (shows_frame_unscaled(window)) {
        game::render(game, gl);
        return;
    }
    // Created at the first scaled frame, so a window that stays at its own size does not allocate
    // it.
    if (!window.picture) window.picture = create_picture(gl);
    draw_scaled(game, gl, *window.picture, window.drawable.width, window.drawable.height);
}

} // namespace druvel::platform
