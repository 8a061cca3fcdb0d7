// A review picture of the four sheets: every frame enlarged on a checkerboard (so transparency
// shows), side by side; below them two strips of room as the game shows them, 15 sprite pixels to
// the 45-pixel cell: walls joined from tile quarters and tinted with the room colour, the player's
// nine frames standing on the floor, dust motes tinted, the speaker in the top-left corner.
#pragma once

#include "image.hpp"

namespace druvel::sprites {

struct Sheets {
    Image wall;    // 5 tiles of 15 x 15
    Image player;  // 9 frames of 15 x 15
    Image speaker; // 2 frames of 9 x 11
    Image dust;    // 3 frames of 4 x 4
};

Image contact_sheet(const Sheets& sheets);

} // namespace druvel::sprites
