/*
 * Turns the bytes of a room file into a Room and words what went wrong as a message that begins
 * with file name, line and column. room_from_file leaves the parsing to read_room_text and only
 * phrases its error, while check_start takes a room already read and examines the one cell where
 * the run begins. Both hand failures back through std::expected, leaving it to the caller to
 * report them.
 */
#include "game/world.hpp"

#include <array>
#include <cassert>
#include <cstdio>

namespace druvel::game {

namespace {

// Indexed by kind, so the order must match the coloured part of TileKind. A list that is too short
// would still compile and leave an empty name at its end.
constexpr std::array<std::string_view, colored_kind_count> colour_names{
    "red", "orange", "yellow", "green", "teal", "aqua", "cyan", "blue", "purple", "magenta", "fuchsia"};

constexpr std::string_view the_cells = "the cells are R O Y G T A C B P M F, space and #";

// "name:line:column: "
std::string place(std::string_view name, int line, int column)
{
    return std::string(name) + ":" + std::to_string(line) + ":" + std::to_string(column) + ": ";
}

std::string hex(unsigned value, int digits)
{
    std::array<char, 16> text{};
    // The width comes from digits and pads with zeros, so hex(9, 4) gives 0009; a longer value is
    // not cut.
    std::snprintf(text.data(), text.size(), "%0*X", digits, value);
    return text.data();
}

// What stands in the text where a cell should, as the player can see it: the character in quotes,
// or its code when it shows as nothing (a control character, a tab, a byte order mark).
std::string shown(const RoomTextError& error)
{
    const char32_t c = error.code_point;
    // The last value, a zero-width space, has no wording of its own below and is returned as plain
    // U+200B.
    const bool invisible = c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0xFEFF || c == 0x200B;
    if (!invisible) return "\"" + error.bytes + "\"";
    std::string code = "U+" + hex(static_cast<unsigned>(c), 4);
    if (c == '\t') return code + " (a tab)";
    if (c == '\r') return code + " (a carriage return before the end of the line)";
    if (c == 0xFEFF) return code + " (a byte order mark)";
    return code;
}

} // namespace

std::string room_file_name(TileKind colored)
{
    assert(is_colored(colored));
    return std::string(colour_names[index(colored)]) + ".txt";
}

std::expected<Room, std::string> room_from_file(std::span<const std::uint8_t> bytes, std::string_view name)
{
    auto room = read_room_text(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (room) return *std::move(room);
    const RoomTextError& error = room.error();
    std::string message = place(name, error.line, error.column);
    if (!error.utf8) {
        // The cast to unsigned char matters where char is signed: byte 0xE9 would otherwise widen
        // to FFFFFFE9.
        message += "the byte 0x" + hex(static_cast<unsigned char>(error.bytes.front()), 2) +
                   " is not UTF-8 text; save the file as UTF-8 (" + std::string(the_cells) + ")";
    } else {
        message += shown(error) + " is not a cell of a room, " + std::string(the_cells);
    }
    return std::unexpected(message);
}

std::expected<void, std::string> check_start(const Room& blue, std::string_view name)
{
    constexpr Cell start{2, 2};
    const TileKind kind = blue.tile(start.x, start.y);
    if (kind == TileKind::Empty) return {};
    const int line = room_size - start.y;
    return std::unexpected(place(name, line, start.x + 1) +
                           "the run starts here, at (2, 2) in the Blue room, " +
                           "so this cell must be open space (a space), not \"" +
                           std::string(1, tile_characters[static_cast<std::size_t>(kind)]) + "\"");
}

} // namespace druvel::game
