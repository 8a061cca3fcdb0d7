/*
 * Checks how single SDL events become the game's input records, or no record when the game has no
 * use for them. Small builders fill a zeroed event with just the fields a case needs, and the
 * translated result is compared with the expected record as a whole. The numeric key codes, button
 * tags and record positions are pinned as well, so reordering those enums or the variant fails
 * here.
 */
#include "platform/sdl/input_translation.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace druvel::platform {
namespace {

using game::InputEvent;
using game::Key;
using game::KeyDown;
using game::KeyUp;
using game::MouseButton;
using game::MouseDown;
using game::MouseMove;
using game::MouseUp;
using game::MouseWheel;

// Only the keycode is filled in and the scancode stays zero, so the expected records can only come
// from the keycode.
SDL_Event key_event(Uint32 type, SDL_Keycode keycode, Uint8 repeat = 0)
{
    SDL_Event event{};
    event.type = type;
    event.key.keysym.sym = keycode;
    event.key.repeat = repeat;
    return event;
}

SDL_Event button_event(Uint32 type, Uint8 button)
{
    SDL_Event event{};
    event.type = type;
    event.button.button = button;
    return event;
}

TEST(InputTranslation, MapsTheGameKeysToTheirCodes)
{
    // Letters take 0 to 25 by their place in the alphabet, so d is 3 and w is 22. The other keys
    // follow from 26 to 37. The codes are written as plain numbers so that a reordered enum does
    // not pass.
    const struct {
        SDL_Keycode keycode;
        int code;
    } cases[] = {
        {SDLK_a, 0},      {SDLK_d, 3},          {SDLK_w, 22},      {SDLK_z, 25},
        {SDLK_SPACE, 26}, {SDLK_BACKSPACE, 27}, {SDLK_RETURN, 28}, {SDLK_ESCAPE, 29},
        {SDLK_SLASH, 30}, {SDLK_HOME, 31},      {SDLK_DELETE, 32}, {SDLK_END, 33},
        {SDLK_LEFT, 34},  {SDLK_UP, 35},        {SDLK_RIGHT, 36},  {SDLK_DOWN, 37},
    };
    for (const auto& c : cases) {
        const auto key = key_from_keycode(c.keycode);
        ASSERT_TRUE(key.has_value()) << SDL_GetKeyName(c.keycode);
        EXPECT_EQ(static_cast<int>(*key), c.code) << SDL_GetKeyName(c.keycode);
    }
    // SDL's letter keycodes are consecutive character codes, so the distance from a is the
    // expected code.
    for (SDL_Keycode letter = SDLK_a; letter <= SDLK_z; ++letter)
        EXPECT_EQ(key_from_keycode(letter), static_cast<Key>(letter - SDLK_a));
}

TEST(InputTranslation, KeysWithoutACodeGiveNoRecord)
{
    // Keypad Enter and keypad divide are listed because they have keycodes of their own: they are
    // not taken for Return and Slash, which do have codes.
    for (const SDL_Keycode keycode :
         {SDLK_F1, SDLK_TAB, SDLK_0, SDLK_9, SDLK_KP_1, SDLK_KP_ENTER, SDLK_KP_DIVIDE, SDLK_LSHIFT,
          SDLK_LCTRL, SDLK_LALT, SDLK_INSERT, SDLK_PAGEUP, SDLK_COMMA, SDLK_UNKNOWN}) {
        EXPECT_EQ(translate(key_event(SDL_KEYDOWN, keycode)), std::nullopt) << SDL_GetKeyName(keycode);
        EXPECT_EQ(translate(key_event(SDL_KEYUP, keycode)), std::nullopt) << SDL_GetKeyName(keycode);
    }
}

TEST(InputTranslation, PressesRepeatsAndReleasesBecomeRecords)
{
    EXPECT_EQ(translate(key_event(SDL_KEYDOWN, SDLK_a)), InputEvent{KeyDown{Key::A}});
    // A repeat sent while the key is held gives the same record as the first press, so the game
    // cannot tell the two apart.
    EXPECT_EQ(translate(key_event(SDL_KEYDOWN, SDLK_a, 1)), InputEvent{KeyDown{Key::A}});
    EXPECT_EQ(translate(key_event(SDL_KEYUP, SDLK_a)), InputEvent{KeyUp{Key::A}});
}

TEST(InputTranslation, MouseButtonsKeepTheirTagsAndNumbers)
{
    // Left, middle and right have tags of their own. All further buttons share tag 3 and differ by
    // SDL's number, which is 4 and 5 for the two X buttons.
    const struct {
        Uint8 sdl_button;
        MouseButton button;
        int tag;
    } cases[] = {
        {SDL_BUTTON_LEFT, MouseButton::left(), 0},   {SDL_BUTTON_MIDDLE, MouseButton::middle(), 1},
        {SDL_BUTTON_RIGHT, MouseButton::right(), 2}, {SDL_BUTTON_X1, MouseButton::other(4), 3},
        {SDL_BUTTON_X2, MouseButton::other(5), 3},   {9, MouseButton::other(9), 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(translate(button_event(SDL_MOUSEBUTTONDOWN, c.sdl_button)),
                  InputEvent{MouseDown{c.button}});
        EXPECT_EQ(translate(button_event(SDL_MOUSEBUTTONUP, c.sdl_button)), InputEvent{MouseUp{c.button}});
        EXPECT_EQ(static_cast<int>(c.button.tag), c.tag);
    }
}

TEST(InputTranslation, CursorAndWheel)
{
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 674;
    motion.motion.y = 3;
    // The inner parentheses keep the comma between the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(translate(motion), InputEvent{(MouseMove{674.0f, 3.0f})});

    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -1;
    wheel.wheel.preciseX = 0.0f;
    wheel.wheel.preciseY = -1.0f;
    EXPECT_EQ(translate(wheel), InputEvent{(MouseWheel{0.0f, -1.0f})});
}

TEST(InputTranslation, OtherEventsGiveNoRecord)
{
    for (const Uint32 type :
         {SDL_TEXTINPUT, SDL_DROPFILE, SDL_WINDOWEVENT, SDL_FINGERDOWN, SDL_KEYMAPCHANGED}) {
        // Apart from its type the event is all zeros, so the type alone must rule it out.
        SDL_Event event{};
        event.type = type;
        EXPECT_EQ(translate(event), std::nullopt) << type;
    }
}

TEST(InputEventRecord, IsASmallFixedSizeValueWithOneByteTags)
{
    static_assert(std::is_trivially_copyable_v<InputEvent>);
    static_assert(sizeof(Key) == 1);
    // Two floats take 8 bytes, and a one-byte index padded to their alignment adds 4, which makes
    // 12.
    static_assert(sizeof(InputEvent) <= 12);
    EXPECT_EQ(InputEvent{MouseWheel{}}.index(), 5u);
    EXPECT_EQ(InputEvent{KeyUp{}}.index(), 1u);
}

} // namespace
} // namespace druvel::platform
