/*
 * Checks how a room becomes a small picture and how its walls are drawn. preview_pixels yields 17
 * by 17 RGBA pixels: the 15 by 15 cells with a frame one pixel wide around them, so cell (x, y) is
 * pixel (x + 1, y + 1). wall_quarter_tiles picks one tile number for each quarter of a wall cell
 * from the cells around it. The helpers build rooms and read pixels with y counted upwards, as the
 * cells are.
 */
#include "game/room_preview.hpp"
#include "game/room_shades.hpp"

#include "test_world.hpp"

#include <gtest/gtest.h>

#include <string>

namespace druvel::game {
namespace {

using testing::room_from;

// A room of open space with the given cells set.
Room open_room_with(std::initializer_list<std::tuple<int, int, TileKind>> cells)
{
    // Relies on a default Room being Empty everywhere. A cell listed twice keeps its last kind.
    Room room;
    for (auto [x, y, kind] : cells)
        room.tile(x, y) = kind;
    return room;
}

// With int channels a failed comparison prints numbers; 8-bit channels would be streamed as
// characters.
struct Rgba {
    int r, g, b, a;
    friend bool operator==(Rgba, Rgba) = default;
};

std::ostream& operator<<(std::ostream& out, Rgba c)
{
    return out << '(' << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ')';
}

// Pixel (px, py) counted from the bottom-left corner of the preview.
Rgba pixel(const PreviewPixels& pixels, int px, int py)
{
    // The pixels are stored from the top row down, four values each, so y is flipped here. Pixel
    // (1, 1), which is cell (0, 0), starts at (15 * 17 + 1) * 4 = 1024.
    const auto at = static_cast<std::size_t>(((16 - py) * 17 + px) * 4);
    return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

Rgba opaque(Rgb c)
{
    return {c.r, c.g, c.b, 255};
}

// The comparison covers all four channels, so a transparent pixel must also have zero colour.
constexpr Rgba transparent{0, 0, 0, 0};

TEST(RoomPreview, ColorsCellsByKindAndOpenNeighbours)
{
    // A 5 x 5 block of wall in open space, with one corner opened and one inner cell a block.
    Room room;
    for (int y = 4; y <= 8; ++y)
        for (int x = 4; x <= 8; ++x)
            room.tile(x, y) = TileKind::Wall;
    room.tile(4, 4) = TileKind::Empty; // the wall at (5, 5) now sees open space only diagonally
    room.tile(7, 7) = TileKind::Green; // the wall at (6, 6) sees a block but no open space
    const auto pixels = preview_pixels(room, TileKind::Blue);
    const auto blue = room_shades(TileKind::Blue);

    // Open space on any of the eight sides gives a wall shade 2, and a wall without any gets shade
    // 1. A coloured block does not count as open space, but is itself drawn in shade 2 of its own
    // kind.
    EXPECT_EQ(pixel(pixels, 1, 1), opaque(blue[0])) << "open cell";
    EXPECT_EQ(pixel(pixels, 6, 6), opaque(blue[2])) << "wall with only a diagonal open neighbour";
    EXPECT_EQ(pixel(pixels, 7, 7), opaque(blue[1])) << "wall next to a block and no open space";
    EXPECT_EQ(pixel(pixels, 8, 8), opaque(room_shades(TileKind::Green)[2])) << "a block in its own colour";
    EXPECT_EQ(pixel(pixels, 5, 9), opaque(blue[2])) << "wall on the edge of the block";
}

TEST(RoomPreview, FrameFollowsTheOuterCellsAndLeavesCornersTransparent)
{
    // The Blue room: open at the left of row 13 and at the top of column 7.
    const auto& blue_text = "####### #######|\n"
                            "      #      ##|\n"
                            "#####P#      ##|\n"
                            "#######      ##|\n"
                            "#            ##|\n"
                            "#            ##|\n"
                            "#            ##|\n"
                            "#            ##|\n"
                            "#            ##|\n"
                            "#            ##|\n"
                            "#            ##|\n"
                            "#            ##|\n"
                            "#            ##|\n"
                            "#            G#|\n"
                            "###############|";
    const auto pixels = preview_pixels(room_from(blue_text), TileKind::Blue);
    const auto frame = opaque(room_shades(TileKind::Blue)[3]);

    // A frame pixel depends on the one outer cell it borders. Corner pixels border none. Pixel (0,
    // 14) borders the open cell (0, 13) and stays transparent, while (0, 13) borders the wall at
    // (0, 12).
    for (auto [px, py] : {std::pair{0, 0}, {16, 0}, {0, 16}, {16, 16}})
        EXPECT_EQ(pixel(pixels, px, py), transparent) << "corner " << px << ", " << py;
    EXPECT_EQ(pixel(pixels, 0, 14), transparent) << "beside the left opening in row 13";
    EXPECT_EQ(pixel(pixels, 0, 13), frame);
    EXPECT_EQ(pixel(pixels, 8, 16), transparent) << "above the top opening in column 7";
    EXPECT_EQ(pixel(pixels, 7, 16), frame);
    EXPECT_EQ(pixel(pixels, 16, 2), frame) << "beside the Green block in the right column";
    EXPECT_EQ(pixel(pixels, 5, 0), frame);
}

// The cases fit one rule per quarter, using the neighbour beside it, the one above or below it,
// and the diagonal between them: 0 if neither of the first two is wall, 1 for the horizontal one
// only, 2 for the vertical one only, 3 for both without the diagonal, 4 for all three. Cells
// outside the room count as wall: at (0, 0) only the top right quarter has an open diagonal, (1,
// 1), and gets 3.
TEST(WallQuarters, PickTilesFromNeighbours)
{
    struct Case {
        const char* name;
        Room room;
        int x, y;
        std::array<std::uint8_t, 4> tiles; // top left, top right, bottom left, bottom right
    };
    const Case cases[] = {
        {"isolated wall is the single block", open_room_with({{7, 7, TileKind::Wall}}), 7, 7, {0, 0, 0, 0}},
        {"horizontal run",
         open_room_with({{6, 7, TileKind::Wall}, {7, 7, TileKind::Wall}, {8, 7, TileKind::Wall}}),
         7,
         7,
         {1, 1, 1, 1}},
        {"vertical run",
         open_room_with({{7, 6, TileKind::Wall}, {7, 7, TileKind::Wall}, {7, 8, TileKind::Wall}}),
         7,
         7,
         {2, 2, 2, 2}},
        {"blocks do not count as wall",
         open_room_with({{6, 7, TileKind::Red}, {7, 7, TileKind::Wall}, {7, 8, TileKind::Green}}),
         7,
         7,
         {0, 0, 0, 0}},
        {"bottom-left corner with an open upper-right neighbour",
         open_room_with({{0, 0, TileKind::Wall}, {1, 0, TileKind::Wall}, {0, 1, TileKind::Wall}}),
         0,
         0,
         {4, 3, 4, 4}},
        {"end of a run",
         open_room_with({{7, 7, TileKind::Wall}, {8, 7, TileKind::Wall}}),
         7,
         7,
         {0, 1, 0, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wall_quarter_tiles(c.room, c.x, c.y), c.tiles) << c.name;
}

} // namespace
} // namespace druvel::game
