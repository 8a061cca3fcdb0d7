// `--world DIR`: the rooms of a world folder. A room whose file (named after its colour, see
// game/world.hpp) is in the folder is read from it; a room without one is the built-in room;
// anything else in the folder is left alone.
#pragma once

#include "game/room.hpp"
#include "platform/desktop/command_line.hpp"

#include <expected>
#include <string>

namespace druvel::platform {

// The rooms a run in `folder` plays, or a message that names the file (and the line and column
// where it can) and says what is wrong: a file that is not UTF-8 room text, far too large, not a
// regular file or unreadable; a folder that does not exist or is none; a Blue room whose start is
// not open space.
std::expected<game::RoomMap, std::string> read_world_folder(const std::string& folder);

// The rooms the command line asks to play: the world folder's, or without one the built-in rooms.
// A world that cannot be played is fatal (before any window opens).
game::RoomMap rooms_to_play(const PlayOptions& options);

} // namespace druvel::platform
