// What the game's command line may ask for: nothing (play), play in step with the display, its
// version or a short usage.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace druvel::platform {

enum class CommandLineRequest {
    Play,          // frames as fast as the machine draws them
    PlayWithVsync, // frames no faster than the display shows them, none while the window is hidden
    PrintVersion,
    PrintUsage,
};

// The request made by the arguments after the program's name, or a message naming what is wrong
// with them.
std::expected<CommandLineRequest, std::string> parse_command_line(std::span<const char* const> arguments);

// "Druvel <version>", the version of the build, and a line break.
std::string version_text();

// How to start the game, its options and the environment it reads.
std::string usage_text();

} // namespace druvel::platform
