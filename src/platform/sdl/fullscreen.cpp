#include "platform/sdl/fullscreen.hpp"

#include "base/window_size.hpp"

#include <algorithm>

namespace druvel::platform {

namespace {

constexpr int picture_pixels = static_cast<int>(base::window_size);

// a / b rounded towards minus infinity, for b > 0: positions left of or above the picture are
// negative.
int floor_divide(long long a, long long b)
{
    const long long quotient = a / b;
    return static_cast<int>(a % b < 0 ? quotient - 1 : quotient);
}

// The picture pixel sampled at the centre of the scaled picture's pixel `offset` (counted from
// its edge), in whole numbers: floor((offset + 1/2) * 675 / size).
int sampled_pixel(int offset, int size)
{
    return floor_divide((2LL * offset + 1) * picture_pixels, 2LL * size);
}

// The first scaled pixel whose centre samples picture pixel `pixel`:
// ceil(pixel * size / 675 - 1/2).
int first_showing(int pixel, int size)
{
    return -floor_divide(-(2LL * pixel * size - picture_pixels), 2LL * picture_pixels);
}

} // namespace

PicturePlacement place_picture(int width, int height)
{
    const int shorter = std::min(width, height);
    const int factor = shorter / picture_pixels;
    PicturePlacement placement;
    if (factor >= 1) {
        placement.scale = static_cast<float>(factor);
        placement.size = factor * picture_pixels;
    } else {
        // Below 1 the whole picture still shows when its side is the screen's shorter side.
        placement.scale = static_cast<float>(shorter) / static_cast<float>(picture_pixels);
        placement.size = shorter;
    }
    placement.x = (width - placement.size) / 2;
    placement.y = (height - placement.size) / 2;
    return placement;
}

base::Vec2 picture_position(const PicturePlacement& placement, base::Vec2 screen)
{
    // The cursor is on whole screen pixels.
    const int x = static_cast<int>(screen.x) - placement.x;
    const int y = static_cast<int>(screen.y) - placement.y;
    return {static_cast<float>(sampled_pixel(x, placement.size)),
            static_cast<float>(sampled_pixel(y, placement.size))};
}

base::Vec2 screen_position(const PicturePlacement& placement, base::Vec2 picture)
{
    const int x = first_showing(static_cast<int>(picture.x), placement.size);
    const int y = first_showing(static_cast<int>(picture.y), placement.size);
    return {static_cast<float>(placement.x + x), static_cast<float>(placement.y + y)};
}

bool toggles_fullscreen(const SDL_Event& event)
{
    if (event.type != SDL_KEYDOWN || event.key.repeat != 0) return false;
    const SDL_Keycode key = event.key.keysym.sym;
    return key == SDLK_F11 || (key == SDLK_RETURN && (event.key.keysym.mod & KMOD_ALT) != 0);
}

} // namespace druvel::platform
