#include "game/room.hpp"

#include <cstddef>

namespace druvel::game {

namespace {

// One character of UTF-8 text: its code point and the bytes that spell it.
struct Character {
    char32_t code_point;
    std::string_view bytes;
};

// Takes the first character off `text`. A byte that does not begin a well-formed sequence is
// taken as a character of its own, so that it is reported as it stands.
Character take_character(std::string_view& text)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 1;
    char32_t code_point = lead;
    if (lead >= 0xF0 && lead < 0xF8) {
        length = 4;
        code_point = lead & 0x07u;
    } else if (lead >= 0xE0) {
        length = lead < 0xF0 ? 3 : 1;
        code_point = lead & 0x0Fu;
    } else if (lead >= 0xC0) {
        length = 2;
        code_point = lead & 0x1Fu;
    }
    if (length > text.size()) length = 1;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0u) != 0x80u) {
            length = 1;
            break;
        }
        code_point = (code_point << 6) | (next & 0x3Fu);
    }
    // An over-long spelling stands for no character; it must not pass for a tile character.
    constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code_point < smallest[length]) length = 1;
    if (length == 1) code_point = lead;
    const Character character{code_point, text.substr(0, length)};
    text.remove_prefix(length);
    return character;
}

} // namespace

std::expected<Room, std::string> parse_room(std::string_view text)
{
    Room room;
    int r = 0;
    while (!text.empty() && r < room_size) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A final "\n" ends the last line; it does not begin another.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);

        const int y = room_size - 1 - r;
        for (int c = 0; !line.empty() && c < room_size; ++c) {
            const Character character = take_character(line);
            const std::optional<TileKind> kind = tile_kind_from_character(character.code_point);
            if (!kind)
                return std::unexpected("Unrecognized tile identifier '" + std::string(character.bytes) + "'");
            // The bottom row has no entrance: nothing enters a room from below.
            if (*kind == TileKind::Empty && y > 0) {
                if (c == 0) room.left_entrance = Cell{0, y};
                if (c == room_size - 1) room.right_entrance = Cell{room_size - 1, y};
                if (r == 0) room.top_entrance = Cell{c, room_size - 1};
            }
            room.tile(c, y) = *kind;
        }
        ++r;
    }
    return room;
}

} // namespace druvel::game
