// Game controllers, through SDL's game controller layer: any controller its mapping database
// knows, with the common layout (a d-pad, a left stick, a south face button, a back button). Each
// is opened when it is plugged in (those plugged in at the start are reported as plugged in too)
// and closed when it is pulled out; its events then reach the game as input records.
#pragma once

#include <SDL_events.h>

namespace druvel::platform {

// Starts the controller layer. Where it cannot start, the game is played without controllers
// (logged at warn level).
void start_pads();

// Opens every controller plugged in now that is not open yet: those whose plugging events were
// dropped unread.
void open_plugged_pads();

// Opens a controller that was just plugged in, closes one that was pulled out; other events are
// left alone.
void follow_pad_plugging(const SDL_Event& event);

} // namespace druvel::platform
