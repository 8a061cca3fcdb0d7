/*
 * Turns a room's cells into two kinds of drawing data: a small RGBA picture, and the wall-sheet
 * tile for each quarter of a wall cell. The picture is built in two passes, first the frame from
 * the four edge lines of cells, then the cells themselves, shifted by one pixel to sit inside it.
 * Neighbour lookups test the bounds before reading a tile, but cells beyond the grid are treated
 * differently: the picture ignores them, the wall choice takes them for wall.
 */
#include "game/room_preview.hpp"

#include "game/room_shades.hpp"

#include <cstddef>

namespace druvel::game {

namespace {

bool inside(int x, int y)
{
    return x >= 0 && x < room_size && y >= 0 && y < room_size;
}

// Pixel (px, py) counts up from the bottom-left corner; the image is stored top row first.
void put(PreviewPixels& pixels, int px, int py, Rgb color)
{
    // With 17 pixels a side, the bottom-left pixel (0, 0) goes to stored row 16, so its bytes
    // start at (16 * 17 + 0) * 4 = 1088.
    const auto at = static_cast<std::size_t>(((preview_size - 1 - py) * preview_size + px) * 4);
    pixels[at + 0] = color.r;
    pixels[at + 1] = color.g;
    pixels[at + 2] = color.b;
    pixels[at + 3] = 255;
}

bool borders_open_space(const Room& room, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if ((dx != 0 || dy != 0) && inside(x + dx, y + dy) &&
                room.tile(x + dx, y + dy) == TileKind::Empty)
                return true;
    return false;
}

bool counts_as_wall(const Room& room, int x, int y)
{
    return !inside(x, y) || room.tile(x, y) == TileKind::Wall;
}

} // namespace

PreviewPixels preview_pixels(const Room& room, TileKind kind)
{
    const auto shades = room_shades(kind);
    // Zeroed first, so a pixel that no put() call reaches keeps alpha 0.
    PreviewPixels pixels{};

    constexpr int last = room_size - 1;
    for (int i = 0; i < room_size; ++i) {
        if (room.tile(0, i) != TileKind::Empty) put(pixels, 0, i + 1, shades[3]);
        if (room.tile(last, i) != TileKind::Empty) put(pixels, preview_size - 1, i + 1, shades[3]);
        if (room.tile(i, 0) != TileKind::Empty) put(pixels, i + 1, 0, shades[3]);
        if (room.tile(i, last) != TileKind::Empty) put(pixels, i + 1, preview_size - 1, shades[3]);
    }

    for (int y = 0; y < room_size; ++y) {
        for (int x = 0; x < room_size; ++x) {
            const TileKind tile = room.tile(x, y);
            Rgb color;
            if (tile == TileKind::Empty)
                color = shades[0];
            else if (tile == TileKind::Wall)
                color = borders_open_space(room, x, y) ? shades[2] : shades[1];
            else
                color = room_shades(tile)[2];
            put(pixels, x + 1, y + 1, color);
        }
    }
    return pixels;
}

std::array<std::uint8_t, 4> wall_quarter_tiles(const Room& room, int x, int y)
{
    // Per quarter: the step towards its vertical and its horizontal neighbour.
    constexpr int towards[4][2] = {{-1, +1}, {+1, +1}, {-1, -1}, {+1, -1}};
    std::array<std::uint8_t, 4> tiles{};
    for (std::size_t q = 0; q < 4; ++q) {
        const int hx = towards[q][0];
        const int vy = towards[q][1];
        const bool vertical = counts_as_wall(room, x, y + vy);
        const bool horizontal = counts_as_wall(room, x + hx, y);
        // The diagonal decides only when both straight neighbours are wall. The bottom-left
        // quarter of cell (0, 0) sees three cells outside the room and so gets 4.
        const bool diagonal = counts_as_wall(room, x + hx, y + vy);
        if (!vertical && !horizontal)
            tiles[q] = 0;
        else if (!vertical)
            tiles[q] = 1;
        else if (!horizontal)
            tiles[q] = 2;
        else
            tiles[q] = diagonal ? 4 : 3;
    }
    return tiles;
}

} // namespace druvel::game
