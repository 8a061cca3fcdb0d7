// The game's own folder for what it keeps for the player (recorded replays): SDL's preference
// path, ~/.local/share/Druvel on Linux and %APPDATA%\Druvel on Windows.
#pragma once

#include <expected>
#include <string>

namespace druvel::platform {

// The folder `name` inside the game's data folder, made if it is not there yet, ending in the
// system's separator; or why it cannot be had.
std::expected<std::string, std::string> data_subfolder(const std::string& name);

} // namespace druvel::platform
