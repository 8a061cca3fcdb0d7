// What the game's command line may ask for: play (in step with the display, recording the run,
// or watching a recorded run first), check a recorded run without a window, its version or a
// short usage.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace druvel::platform {

enum class CommandLineRequest {
    Play,
    PrintVersion,
    PrintUsage,
};

struct PlayOptions {
    bool vsync = false;                // frames no faster than the display shows them, none while hidden
    std::optional<std::string> record; // the file the run is recorded to; empty: a new file in the
                                       // game's data folder; none: no recording
    std::string replay;                // the file whose run plays first; empty: none
    bool check = false;                // runs the replay at once, without a window, and prints where it ends
    std::string last_frame;            // with check: the PNG file the run's last frame is drawn into
    friend bool operator==(const PlayOptions&, const PlayOptions&) = default;
};

struct CommandLine {
    CommandLineRequest request = CommandLineRequest::Play;
    PlayOptions play;
    friend bool operator==(const CommandLine&, const CommandLine&) = default;
};

// What the arguments after the program's name ask for, or a message naming what is wrong with
// them.
std::expected<CommandLine, std::string> parse_command_line(std::span<const char* const> arguments);

// "Druvel <version>", the version of the build, and a line break.
std::string version_text();

// How to start the game, its options and the environment it reads.
std::string usage_text();

} // namespace druvel::platform
