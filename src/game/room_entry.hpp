// An entry into a coloured block: for half a second the view closes in on the block and the
// player is held still, then the player continues at the entrance of the block's room.
#pragma once

#include "game/room.hpp"
#include "game/tile_kind.hpp"

#include <cstdint>
#include <optional>

namespace druvel::game {

// Seconds the player is held while the view zooms into the block.
inline constexpr float entry_duration = 0.5f;

// The side of the block through which the player goes in; the entrance of the same side of the
// entered room receives the player.
enum class Side : std::uint8_t { Left, Right, Top };

struct RoomEntry {
    Cell cell;                     // the block, in the room being left
    float time = 0.0f;             // seconds since the entry began
    std::optional<Side> side;      // absent: no entry in progress
    TileKind room = TileKind::Red; // the block's kind, the key of the room being entered

    friend constexpr bool operator==(const RoomEntry&, const RoomEntry&) = default;
};

// The room's entrance on `side`, if it has one.
constexpr const std::optional<Cell>& entrance(const Room& room, Side side)
{
    switch (side) {
    case Side::Left:
        return room.left_entrance;
    case Side::Top:
        return room.top_entrance;
    case Side::Right:
        break;
    }
    return room.right_entrance;
}

} // namespace druvel::game
