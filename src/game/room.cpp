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

std::expected<Room, RoomTextError> read_room_text(std::string_view text)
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
            if (!kind) {
                // A lone byte of 0x80 or more is no character; neither are the surrogates' code points
                // and those beyond U+10FFFF, which a well-formed lead and trail spell all the same.
                const bool utf8 = (character.code_point < 0x80 || character.bytes.size() > 1) &&
                                  !(character.code_point >= 0xD800 && character.code_point <= 0xDFFF) &&
                                  character.code_point <= 0x10FFFF;
                return std::unexpected(RoomTextError{.line = r + 1,
                                                     .column = c + 1,
                                                     .bytes = std::string(character.bytes),
                                                     .code_point = character.code_point,
                                                     .utf8 = utf8});
            }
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

std::expected<Room, std::string> parse_room(std::string_view text)
{
    auto room = read_room_text(text);
    if (!room) return std::unexpected("Unrecognized tile identifier '" + room.error().bytes + "'");
    return *std::move(room);
}

std::string room_text(const Room& room)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(room_size * (room_size + 2)));
    for (int y = room_size - 1; y >= 0; --y) {
        for (int x = 0; x < room_size; ++x)
            text += tile_characters[static_cast<std::size_t>(room.tile(x, y))];
        text += '|';
        if (y > 0) text += '\n';
    }
    return text;
}

} // namespace druvel::game
