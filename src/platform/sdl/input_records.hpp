// The one way from SDL's events to the game's input records, taken by the desktop's event loop,
// the page's frames and the tests alike.
#pragma once

#include "game/input_event.hpp"
#include "platform/sdl/window.hpp"

#include <SDL_events.h>

#include <optional>

namespace druvel::platform {

// The record the game gets for `event`, or nothing when the game does not see it. A controller
// plugged in is opened, and one pulled out closed, on the way (see pads.hpp). Where the window
// shows the frame scaled (fullscreen, or a window of another size) the cursor moves over the
// scaled picture, and its record gives the position in the picture itself.
std::optional<game::InputEvent> input_record(const SDL_Event& event, const Window& window);

} // namespace druvel::platform
