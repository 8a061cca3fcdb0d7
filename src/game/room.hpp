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

// Where a room text is wrong: the first read character that stands for no kind, at its line and
// its place in the line (both from 1, counted in characters). `bytes` spell it as the text does;
// `utf8` is false when they are no UTF-8 character at all (a lone byte of another encoding).
struct RoomTextError {
    int line = 0;
    int column = 0;
    std::string bytes;
    char32_t code_point = 0;
    bool utf8 = true;
};

// Reads a room text as parse_room does, saying where it is wrong.
std::expected<Room, RoomTextError> read_room_text(std::string_view text);

// The room written as text: 15 lines of its 15 cells, each line ended by the margin "|", joined by
// "\n" without one after the last. Every room reads back from its text as itself, and the text of
// each built-in room is its built-in text byte for byte.
std::string room_text(const Room& room);

// Reads a room text (UTF-8). Only the first 15 characters of the first 15 lines are read; a
// line may end in "\r\n". Cells the text leaves out are open space. A space at the left or right
// end of a line (the bottom line excepted) is that side's entrance, and a space in the top line
// the top entrance; a lower or later space replaces an earlier one. Fails with "Unrecognized tile
// identifier '<c>'" on the first read character that stands for no kind.
std::expected<Room, std::string> parse_room(std::string_view text);

} // namespace druvel::game
