// A world of the player's own: rooms read from files named after their colours ("blue.txt"), in
// the room text format, each in place of the built-in room of its colour. These are the rules for
// one room file's bytes and for where a run can start; reading the folder is the platform's.
#pragma once

#include "game/room.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace druvel::game {

// A room file is a few hundred bytes; one of more than this is no room file, and is not read.
inline constexpr std::size_t max_room_file_bytes = 64 * 1024;

// The name of the file that holds the room of a coloured kind: "red.txt" ... "fuchsia.txt".
std::string room_file_name(TileKind colored);

// The room in a room file's bytes, read as parse_room reads a room text; or where and why it
// cannot be, in the form editors and terminals understand:
// `<name>:<line>:<column>: "x" is not a cell of a room, the cells are R O Y G T A C B P M F, space and #`.
// Columns count characters, from 1. Only the characters that are read are examined.
std::expected<Room, std::string> room_from_file(std::span<const std::uint8_t> bytes, std::string_view name);

// The run starts in the Blue room at (2, 2), which must be open space. `name` is the Blue room's
// file, named in the message when it is not.
std::expected<void, std::string> check_start(const Room& blue, std::string_view name);

} // namespace druvel::game
