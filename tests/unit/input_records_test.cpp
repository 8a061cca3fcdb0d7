// The one way from SDL's events to the game's records: the cursor over a frame shown scaled is
// mapped into the picture, over the frame's own 675 x 675 window it is not, and other events pass
// as translated.
#include "platform/sdl/input_records.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace druvel::platform {
namespace {

using game::InputEvent;
using game::MouseButton;
using game::MouseDown;
using game::MouseMove;

SDL_Event cursor_at(int x, int y)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

SDL_Event left_press()
{
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_LEFT;
    return event;
}

SDL_Event quit_request()
{
    SDL_Event event{};
    event.type = SDL_QUIT;
    return event;
}

Window window_of(int width, int height, bool fullscreen)
{
    Window window;
    window.fullscreen.on = fullscreen;
    window.drawable = {width, height};
    return window;
}

TEST(InputRecords, MapTheCursorIntoTheScaledPictureOnly)
{
    const struct {
        const char* what;
        Window window;
        SDL_Event event;
        std::optional<InputEvent> record;
    } cases[] = {
        {"the frame's own window", window_of(675, 675, false), cursor_at(100, 50), MouseMove{100.0f, 50.0f}},
        // 1920 x 1080: factor 1, the picture's corner at (622, 202).
        {"fullscreen, factor 1", window_of(1920, 1080, true), cursor_at(722, 252), MouseMove{100.0f, 50.0f}},
        {"fullscreen, the picture's first pixel", window_of(1920, 1080, true), cursor_at(622, 202),
         MouseMove{0.0f, 0.0f}},
        {"fullscreen, left of the picture", window_of(1920, 1080, true), cursor_at(621, 202),
         MouseMove{-1.0f, 0.0f}},
        // 1350 x 1350 in a window: factor 2, from (0, 0).
        {"a window of another size", window_of(1350, 1350, false), cursor_at(201, 101),
         MouseMove{100.0f, 50.0f}},
        {"a button in fullscreen", window_of(1920, 1080, true), left_press(), MouseDown{MouseButton::left()}},
        {"an event the game does not see", window_of(1920, 1080, true), quit_request(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(input_record(c.event, c.window), c.record);
    }
}

} // namespace
} // namespace druvel::platform
