/*
 * Turns the room texts embedded in the program into rooms. A single private table, ordered by kind
 * index, serves both functions: one hands out a kind's raw bytes, the other parses every entry
 * into the slot of the same index.
 */
#include "game/builtin_rooms.hpp"

#include "base/fatal.hpp"

#include <assets.hpp>

#include <array>
#include <cassert>
#include <string_view>

namespace druvel::game {

namespace {

const std::array<std::span<const std::uint8_t>, colored_kind_count>& room_texts()
{
    // An entry's position is the index of its kind, so swapping two entries gives each kind the
    // other's room, and the compiler does not notice.
    static const std::array<std::span<const std::uint8_t>, colored_kind_count> texts{
        assets::rooms_red_txt,     assets::rooms_orange_txt,  assets::rooms_yellow_txt,
        assets::rooms_green_txt,   assets::rooms_teal_txt,    assets::rooms_aqua_txt,
        assets::rooms_cyan_txt,    assets::rooms_blue_txt,    assets::rooms_purple_txt,
        assets::rooms_magenta_txt, assets::rooms_fuchsia_txt,
    };
    return texts;
}

} // namespace

std::span<const std::uint8_t> builtin_room_text(TileKind colored)
{
    assert(is_colored(colored));
    return room_texts()[index(colored)];
}

RoomMap builtin_rooms()
{
    RoomMap rooms;
    for (std::size_t i = 0; i < colored_kind_count; ++i) {
        const std::span<const std::uint8_t> bytes = room_texts()[i];
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        auto room = parse_room(text);
        if (!room) base::fatal(room.error());
        rooms[i] = *std::move(room);
    }
    return rooms;
}

} // namespace druvel::game
