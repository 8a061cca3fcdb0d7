// Turns the window system's and the game controllers' events into the game's input records. Keys
// are identified by the layout's virtual key (SDL keycode), not the scan code; auto-repeats are
// ordinary presses.
#pragma once

#include "game/input_event.hpp"

#include <SDL_events.h>

#include <cstdint>
#include <optional>

namespace druvel::platform {

// The game's key for an SDL keycode, or nothing for keys the game has no code for.
std::optional<game::Key> key_from_keycode(SDL_Keycode keycode);

// The game's button for SDL's button number (1 left, 2 middle, 3 right, 4 and up extra buttons).
game::MouseButton button_from_sdl(std::uint8_t button);

// The game's controller button for SDL's, or nothing for buttons the game does not use.
std::optional<game::PadButton> pad_button_from_sdl(std::uint8_t button);

// A stick axis as SDL reports it, -32768 to 32767, as a position from -1 to 1.
float stick_position(std::int16_t value);

// The record for one window event, or nothing when the game does not see that event.
std::optional<game::InputEvent> translate(const SDL_Event& event);

} // namespace druvel::platform
