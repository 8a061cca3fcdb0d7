// The eleven rooms built into the game, read from their texts at start-up.
#pragma once

#include "game/room.hpp"

#include <cstdint>
#include <span>

namespace druvel::game {

// The built-in text of the room of a coloured kind.
std::span<const std::uint8_t> builtin_room_text(TileKind colored);

// Every built-in room parsed, Red first and Fuchsia last. A text that does not parse is fatal.
RoomMap builtin_rooms();

} // namespace druvel::game
