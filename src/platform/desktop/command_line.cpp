#include "platform/desktop/command_line.hpp"

#include "platform/sdl/controls.hpp"
#include "platform/sdl/logging.hpp"

namespace druvel::platform {

std::expected<CommandLineRequest, std::string> parse_command_line(std::span<const char* const> arguments)
{
    if (arguments.empty()) return CommandLineRequest::Play;
    const std::string_view first = arguments.front();
    if (arguments.size() > 1) return std::unexpected("too many arguments: the game takes one option at most");
    if (first == "--vsync") return CommandLineRequest::PlayWithVsync;
    if (first == "--version") return CommandLineRequest::PrintVersion;
    if (first == "--help" || first == "-h") return CommandLineRequest::PrintUsage;
    return std::unexpected("unknown argument \"" + std::string(first) + "\"");
}

std::string version_text()
{
    return std::string("Druvel ") + DRUVEL_VERSION + "\n";
}

std::string usage_text()
{
    return std::string("Usage: druvel [--vsync | --help | --version]\n"
                       "\n"
                       "A small platformer about going deeper: walk into a coloured block, or stand on\n"
                       "it, to go into the room of its colour. Close the window to quit.\n"
                       "\n") +
           controls_text() +
           "\n"
           "Options:\n"
           "  --vsync     draw no more frames than the display shows, and none while the\n"
           "              window is hidden or minimised (by default the game draws as many\n"
           "              frames as it can)\n"
           "  --help, -h  show this help and exit\n"
           "  --version   show the version and exit\n"
           "\n"
           "Environment:\n"
           "  " +
           log_level_variable +
           "  the log's level: trace, debug, info, warn, error (the default), critical or off\n";
}

} // namespace druvel::platform
