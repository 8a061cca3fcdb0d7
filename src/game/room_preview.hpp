// A room's preview: a 17 x 17 picture of it, one pixel per cell inside a one-pixel frame, which
// every block of that room's colour shows. Also the choice of wall tiles in a room image, which
// depends only on the room's cells.
#pragma once

#include "game/room.hpp"

#include <array>
#include <cstdint>

namespace druvel::game {

inline constexpr int preview_size = 17; // pixels on each side

// RGBA rows, top row first. Open cells are C0; walls are C2 where any of their eight
// neighbours is open, else C1; blocks are C2 of their own colour. The frame is C3 beside every
// non-open edge cell, so openings in the outer wall show as gaps; its corners stay transparent.
using PreviewPixels = std::array<std::uint8_t, preview_size * preview_size * 4>;
PreviewPixels preview_pixels(const Room& room, TileKind kind);

// The quarters of a wall cell, in drawing order.
enum class Quarter : std::uint8_t { TopLeft, TopRight, BottomLeft, BottomRight };

// Which wall-sheet tile (0 single block, 1 horizontal run, 2 vertical run, 3 inner corner,
// 4 solid) each quarter of the wall cell (x, y) is cut from, in Quarter order. A quarter looks at
// its vertical, horizontal and diagonal neighbours; cells outside the room count as wall.
std::array<std::uint8_t, 4> wall_quarter_tiles(const Room& room, int x, int y);

} // namespace druvel::game
