// The platform's window and context on the real driver, through SDL's offscreen video driver.
#include "platform/sdl/window.hpp"

#include <SDL.h>

#include <gtest/gtest.h>

namespace druvel::platform {
namespace {

// A swap that the platform reports as failed stops the game with the platform's error. Here the
// swap fails because the window's context is no longer current, the one failure that can be made
// on purpose; a lost context or surface takes the same way.
TEST(WindowDeathTest, FailedPresentIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            start_video();
            Window window = create_window("Druvel", 675, 675);
            present(window); // a working swap is not mistaken for a failed one
            SDL_GL_MakeCurrent(window.sdl.handle, nullptr);
            present(window);
            std::_Exit(0);
        },
        testing::ExitedWithCode(EXIT_FAILURE),
        "fatal error: could not present the frame: The specified window has not been made current");
}

// The offscreen driver shows no window, but asked for by name (as these tests do) it is accepted.
TEST(WindowDeathTest, WindowlessDriverAskedForByNameIsAccepted)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SDL_setenv("SDL_VIDEODRIVER", "x11,offscreen", 1);
            SDL_setenv("DISPLAY", "", 1);
            start_video();
            std::_Exit(SDL_strcasecmp(SDL_GetCurrentVideoDriver(), "offscreen") == 0 ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace druvel::platform
