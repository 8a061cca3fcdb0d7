// A room: 15 by 15 cells, row 0 at the bottom, and the cells in which a player entering it from
// its left, its top or its right is placed. Rooms are written as text, one line per row from the
// top, one character per cell; `parse_room` reads that text.
#pragma once

#include "game/tile_kind.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace druvel::game {

inline constexpr int room_size = 15; // cells on each side

struct Cell {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend constexpr bool operator==(Cell, Cell) = default;
};

struct Room {
    std::optional<Cell> left_entrance;
    std::optional<Cell> top_entrance;
    std::optional<Cell> right_entrance;
    // Cell (x, y) at x + 15 * y.
    std::array<TileKind, room_size * room_size> tiles{};

    Room() { tiles.fill(TileKind::Empty); }

    TileKind tile(int x, int y) const { return tiles[static_cast<std::size_t>(x + room_size * y)]; }
    TileKind& tile(int x, int y) { return tiles[static_cast<std::size_t>(x + room_size * y)]; }

    friend bool operator==(const Room&, const Room&) = default;
};

// The rooms of the game, one per coloured kind, held at the index of their kind: the room that a
// block leads to is `rooms[index(kind)]`.
using RoomMap = std::array<Room, colored_kind_count>;

constexpr std::size_t index(TileKind colored)
{
    return static_cast<std::size_t>(colored);
}

// Reads a room text (UTF-8). Only the first 15 characters of the first 15 lines are read; a
// line may end in "\r\n". Cells the text leaves out are open space. A space at the left or right
// end of a line (the bottom line excepted) is that side's entrance, and a space in the top line
// the top entrance; a lower or later space replaces an earlier one. Fails with "Unrecognized tile
// identifier '<c>'" on the first read character that stands for no kind.
std::expected<Room, std::string> parse_room(std::string_view text);

} // namespace druvel::game
