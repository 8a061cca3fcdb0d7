/*
 * Builds the set of rooms to play by starting from the built-in ones and replacing each coloured
 * kind whose file is found in the world folder. The first problem met ends the reading with a
 * message, so a partly replaced set is never returned. Names travel as UTF-8 strings and become
 * paths just for filesystem calls, then strings again for reading and messages.
 */
#include "platform/desktop/world_folder.hpp"

#include "base/fatal.hpp"
#include "base/files.hpp"
#include "game/builtin_rooms.hpp"
#include "game/world.hpp"

#include <filesystem>
#include <system_error>

namespace druvel::platform {

namespace {

namespace fs = std::filesystem;

std::string quoted(const std::string& name)
{
    return "\"" + name + "\"";
}

// Names are UTF-8 everywhere (base/files.hpp); a path made from a narrow string would take the
// system's code page on Windows.
fs::path path_of(const std::string& name)
{
    // Copies byte for byte into char8_t, which is what tells the path constructor that the text is
    // UTF-8.
    return fs::path(std::u8string(name.begin(), name.end()));
}

std::string name_of(const fs::path& path)
{
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

} // namespace

std::expected<game::RoomMap, std::string> read_world_folder(const std::string& folder)
{
    const auto refused = [](std::string why) { return std::unexpected(std::move(why)); };
    std::error_code error;
    const fs::path folder_path = path_of(folder);
    const fs::file_status status = fs::status(folder_path, error);
    // Tested before the error code, which may also be set for a missing folder and would give the
    // vaguer message.
    if (status.type() == fs::file_type::not_found)
        return refused("the world folder " + quoted(folder) + " does not exist");
    if (error) return refused("could not open the world folder " + quoted(folder) + ": " + error.message());
    if (status.type() != fs::file_type::directory)
        return refused("the world " + quoted(folder) +
                       " is not a folder: name the folder that holds its room files");

    game::RoomMap rooms = game::builtin_rooms();
    // The same k is the kind's value and its room's index, so the coloured kinds must be numbered
    // from 0 without gaps.
    for (std::size_t k = 0; k < game::colored_kind_count; ++k) {
        const auto kind = static_cast<game::TileKind>(k);
        const fs::path path = folder_path / game::room_file_name(kind);
        const std::string name = name_of(path);
        // No file of that name: the built-in room plays. A link that leads nowhere is a mistake
        // the player should hear of.
        const fs::file_status own = fs::symlink_status(path, error);
        // Any other failed look falls through to the read, which then reports the reason.
        if (own.type() == fs::file_type::not_found) continue;
        const auto bytes = base::read_file(name, game::max_room_file_bytes);
        if (!bytes) return refused(name + ": could not read the room: " + bytes.error());
        auto room = game::room_from_file(*bytes, name);
        if (!room) return refused(room.error());
        rooms[k] = *std::move(room);
    }
    const std::string blue = name_of(folder_path / game::room_file_name(game::TileKind::Blue));
    // Checked after the loop, so it applies to the Blue room that will be played, whether read or
    // built in.
    if (auto start = game::check_start(rooms[game::index(game::TileKind::Blue)], blue); !start)
        return refused(start.error());
    return rooms;
}

game::RoomMap rooms_to_play(const PlayOptions& options)
{
    if (options.world.empty()) return game::builtin_rooms();
    return base::value_or_fatal(read_world_folder(options.world));
}

} // namespace druvel::platform
