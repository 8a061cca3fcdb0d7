/*
 * Turns the words after the program's name into a CommandLine, or into a message naming the first
 * thing found wrong, and supplies the version and usage texts. Parsing has two stages: a loop
 * reads the options in any order into PlayOptions, then the checks after it refuse combinations
 * that make no sense. main prints the usage after a parse error as well as for --help, so an
 * option added to the parser has to be described in usage_text too.
 */
#include "platform/desktop/command_line.hpp"

#include "platform/sdl/controls.hpp"
#include "platform/sdl/logging.hpp"

#include <algorithm>
#include <vector>

namespace druvel::platform {

namespace {

std::unexpected<std::string> wrong(std::string message)
{
    return std::unexpected(std::move(message));
}

std::string quoted(std::string_view argument)
{
    return "\"" + std::string(argument) + "\"";
}

} // namespace

std::expected<CommandLine, std::string> parse_command_line(std::span<const char* const> arguments)
{
    CommandLine line;
    // These requests are granted only as the sole argument. Next to another one, as in "--help
    // --vsync", they are left to the loop, which refuses them.
    if (arguments.size() == 1) {
        const std::string_view only = arguments.front();
        if (only == "--version") return CommandLine{.request = CommandLineRequest::PrintVersion, .play = {}};
        if (only == "--help" || only == "-h")
            return CommandLine{.request = CommandLineRequest::PrintUsage, .play = {}};
    }

    PlayOptions& play = line.play;
    std::vector<std::string_view> seen;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // Only options are remembered here, as file_after steps over the name it takes: "--replay
        // a --replay b" fails at its second --replay, while the same file name may follow two
        // different options.
        if (std::ranges::find(seen, argument) != seen.end())
            return wrong(quoted(argument) + " is given twice");
        seen.push_back(argument);
        // The file name after an option that takes one.
        const auto file_after = [&](std::string& into) -> bool {
            // On false both the target and i stay as they were, so in "--record --vsync" the loop
            // goes on to read --vsync as an option. Two dashes mark an option here, so "-h" after
            // --record is taken as a file name.
            if (i + 1 >= arguments.size() || std::string_view(arguments[i + 1]).empty() ||
                std::string_view(arguments[i + 1]).starts_with("--"))
                return false;
            // The lambda holds i by reference, so the loop skips the name too; otherwise it would
            // meet the name next and refuse it as an unknown argument.
            into = arguments[++i];
            return true;
        };
        if (argument == "--vsync") {
            play.vsync = true;
        } else if (argument == "--check") {
            play.check = true;
        } else if (argument == "--record") {
            // The file name is optional: without one, the game names a new file itself.
            play.record.emplace();
            // The answer can be ignored: false leaves the emplaced string empty, which still
            // differs from a record that holds no string at all.
            file_after(*play.record);
        } else if (argument == "--replay" || argument == "--last-frame") {
            std::string& file = argument == "--replay" ? play.replay : play.last_frame;
            if (!file_after(file)) return wrong(quoted(argument) + " needs a file name after it");
        } else if (argument == "--version" || argument == "--help" || argument == "-h") {
            return wrong(quoted(argument) + " takes no other arguments");
        } else {
            return wrong("unknown argument " + quoted(argument));
        }
    }
    // These checks wait for the end of the loop because options may come in any order. An empty
    // replay or last_frame means that the option was not given, as file_after accepts no empty
    // name.
    if (play.record && !play.replay.empty())
        return wrong("\"--record\" and \"--replay\" cannot be used together");
    // This also covers --record with --check: without --replay it fails here, and with --replay it
    // has already failed above.
    if (play.check && play.replay.empty()) return wrong("\"--check\" needs \"--replay FILE\"");
    if (play.check && play.vsync)
        return wrong("\"--check\" draws no frames to pace: \"--vsync\" has no use with it");
    if (!play.last_frame.empty() && !play.check) return wrong("\"--last-frame\" needs \"--check\"");
    return line;
}

std::string version_text()
{
    // Starting from a std::string makes each + join text; two bare literals could not be added.
    return std::string("Druvel ") + DRUVEL_VERSION + "\n";
}

std::string usage_text()
{
    return std::string("Usage: druvel [--vsync] [--record [FILE] | --replay FILE]\n"
                       "       druvel --replay FILE --check [--last-frame PICTURE]\n"
                       "       druvel --help | --version\n"
                       "\n"
                       "A small platformer about going deeper: walk into a coloured block, or stand on\n"
                       "it, to go into the room of its colour. Close the window to quit.\n"
                       "\n") +
           controls_text() +
           "\n"
           "Options:\n"
           "  --vsync               draw no more frames than the display shows, and none while the\n"
           "                        window is hidden or minimised (by default the game draws as many\n"
           "                        frames as it can)\n"
           "  --record [FILE]       record the run into FILE as it is played (a replay); FILE must\n"
           "                        be a new file. Without FILE, into a new file named by the date\n"
           "                        and time in the game's data folder\n"
           "  --replay FILE         watch the run recorded in FILE, then play on from where it\n"
           "                        ends (Escape, or Start on a controller, ends it at once); a\n"
           "                        replay dropped on the window plays too\n"
           "  --check               with --replay: run the whole replay at once, without a window\n"
           "                        or sound, and print its steps, room, position and state hash\n"
           "  --last-frame PICTURE  with --check: draw the run's last frame, offscreen, into the\n"
           "                        new PNG file PICTURE\n"
           "  --help, -h            show this help and exit\n"
           "  --version             show the version and exit\n"
           "\n"
           "Environment:\n"
           "  " +
           log_level_variable +
           "  the log's level: trace, debug, info, warn, error (the default), critical or off\n";
}

} // namespace druvel::platform
