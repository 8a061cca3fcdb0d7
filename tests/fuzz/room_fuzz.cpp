// Any text given to the room parser either becomes a room or is refused with the message for an
// unknown tile; it never reads outside the text or leaves a cell without a kind.
#include "game/room.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto room = druvel::game::parse_room(text);
    if (!room) {
        if (!room.error().starts_with("Unrecognized tile identifier '")) std::abort();
        return 0;
    }
    for (const druvel::game::TileKind kind : room->tiles) {
        if (static_cast<std::size_t>(kind) > static_cast<std::size_t>(druvel::game::TileKind::Wall)) std::abort();
    }
    for (const auto& entrance : {room->left_entrance, room->top_entrance, room->right_entrance}) {
        if (entrance && (entrance->x < 0 || entrance->x >= druvel::game::room_size || entrance->y < 0 ||
                         entrance->y >= druvel::game::room_size)) {
            std::abort();
        }
    }
    return 0;
}
