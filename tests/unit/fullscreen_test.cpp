// Fullscreen's arithmetic: where the 675 x 675 picture goes on screens of several sizes, and the
// cursor's way from the screen into the picture and back, at every kind of scale factor; and
// which key presses switch to fullscreen and back.
#include "platform/sdl/fullscreen.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace druvel::base {
// googletest finds PrintTo through the namespace of the printed type, so this one has to sit
// beside Vec2 in druvel::base to give failed comparisons readable coordinates.
void PrintTo(Vec2 point, std::ostream* out)
{
    *out << "(" << point.x << ", " << point.y << ")";
}
} // namespace druvel::base

namespace druvel::platform {

// Stays outside the unnamed namespace below, where the lookup by argument type would not find it.
void PrintTo(const PicturePlacement& placement, std::ostream* out)
{
    *out << "factor " << placement.scale << ", " << placement.size << " pixels at (" << placement.x << ", "
         << placement.y << ")";
}

namespace {

using base::Vec2;

struct ScreenCase {
    const char* name;
    int width;
    int height;
    PicturePlacement placement;
};

// From 675 pixels up, the factor is how many whole times 675 goes into the shorter side: 1440 /
// 675 = 2.13 gives factor 2 and a size of 1350. Half of the space left over goes before the
// picture, rounded down: (1920 - 675) / 2 = 622.5 gives x = 622. On a smaller screen the factor is
// the fraction that makes the picture as large as the shorter side.
const ScreenCase screens[] = {
    {"1920x1080", 1920, 1080, {1.0f, 622, 202, 675}},
    {"2560x1440", 2560, 1440, {2.0f, 605, 45, 1350}},
    {"3840x2160", 3840, 2160, {3.0f, 907, 67, 2025}},
    {"1350x1350", 1350, 1350, {2.0f, 0, 0, 1350}},    // factor 2 fills it exactly
    {"1349x2000", 1349, 2000, {1.0f, 337, 662, 675}}, // one pixel short of factor 2
    {"675x675", 675, 675, {1.0f, 0, 0, 675}},
    {"640x480", 640, 480, {480.0f / 675.0f, 80, 0, 480}}, // shrunk to the shorter side
    {"480x674", 480, 674, {480.0f / 675.0f, 0, 97, 480}},
};

TEST(Fullscreen, PlacesThePictureByTheLargestFactorThatFitsCentred)
{
    for (const ScreenCase& screen : screens) {
        SCOPED_TRACE(screen.name);
        EXPECT_EQ(place_picture(screen.width, screen.height), screen.placement);
    }
}

// Points of one screen: the picture's corners, the middle of the speaker button (picture pixel
// (17, 19)) and the black border on either side of the picture.
struct PointCase {
    // Has to match a name in screens, which placement_on searches.
    const char* screen;
    Vec2 on_screen;
    Vec2 in_picture;
};

const PointCase points[] = {
    {"1920x1080", {622, 202}, {0, 0}},
    {"1920x1080", {1296, 876}, {674, 674}},
    {"1920x1080", {639, 221}, {17, 19}},
    {"1920x1080", {621, 201}, {-1, -1}},
    {"1920x1080", {1297, 877}, {675, 675}},
    {"1920x1080", {0, 0}, {-622, -202}},
    {"2560x1440", {605, 45}, {0, 0}},
    {"2560x1440", {606, 46}, {0, 0}}, // the same picture pixel, twice as large
    {"2560x1440", {1954, 1394}, {674, 674}},
    {"2560x1440", {639, 83}, {17, 19}},
    {"2560x1440", {604, 44}, {-1, -1}},
    {"2560x1440", {603, 43}, {-1, -1}},
    {"2560x1440", {1955, 1395}, {675, 675}},
    {"3840x2160", {907, 67}, {0, 0}},
    {"3840x2160", {2931, 2091}, {674, 674}},
    {"3840x2160", {958, 124}, {17, 19}},
    {"3840x2160", {906, 66}, {-1, -1}},
    {"3840x2160", {904, 64}, {-1, -1}},
    {"3840x2160", {903, 63}, {-2, -2}},
    {"3840x2160", {2932, 2092}, {675, 675}},
    {"1350x1350", {0, 0}, {0, 0}},
    {"1350x1350", {1349, 1349}, {674, 674}},
    {"1350x1350", {34, 38}, {17, 19}},
    {"640x480", {80, 0}, {0, 0}},
    {"640x480", {559, 479}, {674, 674}},
    {"640x480", {92, 14}, {17, 20}}, // row 19 is one that the shrunk picture skips
    {"640x480", {79, 0}, {-1, 0}},
    {"640x480", {560, 0}, {675, 0}},
};

PicturePlacement placement_on(std::string_view screen)
{
    for (const ScreenCase& candidate : screens)
        if (candidate.name == screen) return candidate.placement;
    // A function that returns a value can't use googletest's fatal assertions, so an unknown name
    // is recorded as a failure and the caller goes on with a default placement.
    ADD_FAILURE() << "no screen " << screen;
    return {};
}

TEST(Fullscreen, CursorOnTheScreenIsThePicturePixelShownThere)
{
    for (const PointCase& point : points) {
        SCOPED_TRACE(::testing::Message()
                     << point.screen << " at " << point.on_screen.x << ", " << point.on_screen.y);
        EXPECT_EQ(picture_position(placement_on(point.screen), point.on_screen), point.in_picture);
    }
}

// Checks the two conversions against each other instead of against a table: screen_position must
// give a pixel that picture_position turns back into the one it started from, and it must be the
// first such pixel in both directions.
TEST(Fullscreen, EveryShownPicturePixelLeadsBackToItsFirstScreenPixel)
{
    for (const ScreenCase& screen : screens) {
        SCOPED_TRACE(screen.name);
        const PicturePlacement& placement = screen.placement;
        for (const Vec2 pixel : {Vec2{0, 0}, Vec2{674, 674}, Vec2{17, 19}, Vec2{8, 8}, Vec2{25, 29}}) {
            SCOPED_TRACE(::testing::Message() << pixel.x << ", " << pixel.y);
            const Vec2 screen_pixel = screen_position(placement, pixel);
            const Vec2 shown = picture_position(placement, screen_pixel);
            // Below factor 1 a skipped row or column leads to the next one.
            EXPECT_GE(shown.x, pixel.x);
            // From factor 1 up both bounds are the same, so the column has to come back exactly;
            // the row is held to the same rule below.
            EXPECT_LE(shown.x, pixel.x + (placement.scale < 1.0f ? 1.0f : 0.0f));
            EXPECT_GE(shown.y, pixel.y);
            EXPECT_LE(shown.y, pixel.y + (placement.scale < 1.0f ? 1.0f : 0.0f));
            // The screen pixel before it shows an earlier picture pixel (or the border).
            EXPECT_LT(picture_position(placement, {screen_pixel.x - 1, screen_pixel.y}).x, pixel.x);
            EXPECT_LT(picture_position(placement, {screen_pixel.x, screen_pixel.y - 1}).y, pixel.y);
        }
    }
}

// Where a picture pixel covers several screen pixels, the top left one is expected. At factor 3,
// pixel 674 starts at x = 907 + 3 * 674 = 2929, although the cursor table above still finds it at
// 2931, the last of its three columns.
TEST(Fullscreen, ScreenPixelOfThePictureCornerAndTheSpeakerButton)
{
    const struct {
        const char* screen;
        Vec2 picture;
        Vec2 on_screen;
    } cases[] = {
        {"1920x1080", {0, 0}, {622, 202}},
        {"1920x1080", {17, 19}, {639, 221}},
        {"2560x1440", {0, 0}, {605, 45}},
        {"2560x1440", {17, 19}, {639, 83}},
        {"3840x2160", {674, 674}, {2929, 2089}},
        {"3840x2160", {17, 19}, {958, 124}},
        {"640x480", {0, 0}, {80, 0}},
        {"640x480", {17, 19}, {92, 14}}, // row 19 is skipped
        {"640x480", {674, 674}, {559, 479}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.screen << ": " << c.picture.x << ", " << c.picture.y);
        EXPECT_EQ(screen_position(placement_on(c.screen), c.picture), c.on_screen);
    }
}

// Builds a key press with just the fields these cases vary; a repeat other than 0 marks the
// presses SDL reports while a key is held down.
SDL_Event key_down(SDL_Keycode key, Uint16 modifiers = KMOD_NONE, Uint8 repeat = 0)
{
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    // A bit mask that also carries lock keys: with Num Lock on, Alt arrives as KMOD_LALT |
    // KMOD_NUM, so Alt has to be tested as a bit and not by equality.
    event.key.keysym.mod = modifiers;
    event.key.repeat = repeat;
    return event;
}

// Repeats must not count, or holding the keys down would switch back and forth for as long as they
// are held.
TEST(Fullscreen, F11AndAltEnterSwitchOtherKeysDoNot)
{
    // Made from a press and then changed, so that it differs from the F11 case that switches in
    // its event type alone.
    SDL_Event f11_released = key_down(SDLK_F11);
    f11_released.type = SDL_KEYUP;
    const struct {
        const char* name;
        SDL_Event event;
        bool toggles;
    } cases[] = {
        {"F11", key_down(SDLK_F11), true},
        {"F11 with Shift", key_down(SDLK_F11, KMOD_LSHIFT), true},
        {"left Alt+Enter", key_down(SDLK_RETURN, KMOD_LALT), true},
        {"right Alt+Enter", key_down(SDLK_RETURN, KMOD_RALT), true},
        {"Alt+Enter with Num Lock on", key_down(SDLK_RETURN, KMOD_LALT | KMOD_NUM), true},
        {"Enter alone", key_down(SDLK_RETURN), false},
        {"Ctrl+Enter", key_down(SDLK_RETURN, KMOD_LCTRL), false},
        {"Alt+F10", key_down(SDLK_F10, KMOD_LALT), false},
        {"F11 held down, repeating", key_down(SDLK_F11, KMOD_NONE, 1), false},
        {"Alt+Enter held down, repeating", key_down(SDLK_RETURN, KMOD_LALT, 1), false},
        {"F11 released", f11_released, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toggles_fullscreen(c.event), c.toggles);
    }
}

} // namespace
} // namespace druvel::platform
