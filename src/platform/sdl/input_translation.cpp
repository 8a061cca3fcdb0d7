/*
 * Maps SDL events to input records in one switch on the event type, which passes key, button and
 * stick values through small lookup functions. Nothing is remembered between calls, so a record
 * depends on its event alone. Keys, controller buttons and events without a counterpart give an
 * empty result, while a mouse button always gives a record.
 */
#include "platform/sdl/input_translation.hpp"

#include <algorithm>

namespace druvel::platform {

using game::InputEvent;
using game::Key;
using game::KeyDown;
using game::KeyUp;
using game::MouseButton;
using game::MouseDown;
using game::MouseMove;
using game::MouseUp;
using game::MouseWheel;
using game::PadButton;
using game::PadDown;
using game::PadGone;
using game::PadStick;
using game::PadUp;

std::optional<Key> key_from_keycode(SDL_Keycode keycode)
{
    // SDL's letter keycodes are the consecutive ASCII codes of the lower-case letters, so SDLK_c
    // gives 2. The cast relies on Key starting with the 26 letters in alphabetical order.
    if (keycode >= SDLK_a && keycode <= SDLK_z) return static_cast<Key>(keycode - SDLK_a);
    switch (keycode) {
    case SDLK_SPACE:
        return Key::Space;
    case SDLK_BACKSPACE:
        return Key::Backspace;
    case SDLK_RETURN:
        return Key::Enter;
    case SDLK_ESCAPE:
        return Key::Escape;
    case SDLK_SLASH:
        return Key::Slash;
    case SDLK_HOME:
        return Key::Home;
    case SDLK_DELETE:
        return Key::Delete;
    case SDLK_END:
        return Key::End;
    case SDLK_LEFT:
        return Key::Left;
    case SDLK_UP:
        return Key::Up;
    case SDLK_RIGHT:
        return Key::Right;
    case SDLK_DOWN:
        return Key::Down;
    default:
        return std::nullopt;
    }
}

MouseButton button_from_sdl(std::uint8_t button)
{
    switch (button) {
    case SDL_BUTTON_LEFT:
        return MouseButton::left();
    case SDL_BUTTON_MIDDLE:
        return MouseButton::middle();
    case SDL_BUTTON_RIGHT:
        return MouseButton::right();
    default:
        // Extra buttons keep SDL's number, so button 4 is passed on as 4 and its press is not
        // lost.
        return MouseButton::other(button);
    }
}

std::optional<PadButton> pad_button_from_sdl(std::uint8_t button)
{
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
        return PadButton::South;
    case SDL_CONTROLLER_BUTTON_BACK:
        return PadButton::Back;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return PadButton::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return PadButton::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return PadButton::DpadRight;
    case SDL_CONTROLLER_BUTTON_START:
        return PadButton::Start;
    default:
        return std::nullopt;
    }
}

// No dead zone is cut out, so the small offsets of a resting stick pass through. The value -32768
// divides to about -1.00003, which the clamp brings back to -1.
float stick_position(std::int16_t value)
{
    // SDL's axes run from -32768 to 32767: the far left is clamped so that both ends are 1 away.
    return std::max(static_cast<float>(value) / 32767.0f, -1.0f);
}

std::optional<InputEvent> translate(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const std::optional<Key> key = key_from_keycode(event.key.keysym.sym);
        // Press and release share this lookup, so a key the game has no code for drops both.
        if (!key) return std::nullopt;
        if (event.type == SDL_KEYDOWN) return KeyDown{*key};
        return KeyUp{*key};
    }
    case SDL_MOUSEBUTTONDOWN:
        return MouseDown{button_from_sdl(event.button.button)};
    case SDL_MOUSEBUTTONUP:
        return MouseUp{button_from_sdl(event.button.button)};
    case SDL_MOUSEMOTION:
        // Whole pixels of the client area, top-left origin; exact in f32.
        return MouseMove{static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)};
    case SDL_MOUSEWHEEL:
        // The precise values keep the fractions of a notch that smooth wheels and touchpads
        // report.
        return MouseWheel{event.wheel.preciseX, event.wheel.preciseY};
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        const std::optional<PadButton> button = pad_button_from_sdl(event.cbutton.button);
        if (!button) return std::nullopt;
        if (event.type == SDL_CONTROLLERBUTTONDOWN) return PadDown{event.cbutton.which, *button};
        return PadUp{event.cbutton.which, *button};
    }
    case SDL_CONTROLLERAXISMOTION:
        // Only the left stick's horizontal axis is passed on; the other axes, triggers included,
        // end here.
        if (event.caxis.axis != SDL_CONTROLLER_AXIS_LEFTX) return std::nullopt;
        return PadStick{event.caxis.which, stick_position(event.caxis.value)};
    case SDL_CONTROLLERDEVICEREMOVED:
        // For a removal `which` is the instance id, the same number that button and axis events
        // carry, so the game can match them.
        return PadGone{event.cdevice.which};
    default:
        return std::nullopt;
    }
}

} // namespace druvel::platform
