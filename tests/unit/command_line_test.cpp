// The command line: nothing plays, --vsync plays in step with the display, --record and --replay
// name a replay file, --check (and --last-frame) check one, --version and --help (or -h) print and
// end, anything else is an error that names the argument.
#include "platform/desktop/command_line.hpp"
#include "platform/sdl/controls.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace druvel::platform {
namespace {

// Feeds argument lists to parse_command_line and checks the value or the error that comes back.
// Accepted pairs a list with the CommandLine it must give, and play() builds the expected line for
// a play request, so a table row spells out just what differs from a plain start. Rejected lists
// are checked through their error text, in one test for naming an argument and in another for set
// phrases about options that clash or lack something. The last test looks at the version and usage
// texts.
struct Accepted {
    std::vector<const char*> arguments;
    CommandLine line;
};

// std::nullopt in record expects that --record was not given. A --record without a file name must
// still fill it, so the two cases compare unequal.
CommandLine play(bool vsync, std::optional<std::string> record = std::nullopt, std::string replay = "",
                 bool check = false, std::string last_frame = "")
{
    return {.request = CommandLineRequest::Play,
            .play = {.vsync = vsync,
                     .record = std::move(record),
                     .replay = std::move(replay),
                     .check = check,
                     .last_frame = std::move(last_frame)}};
}

TEST(CommandLine, AcceptedRequests)
{
    // PlayOptions{} in the version and help rows expects the play options to stay at their
    // defaults.
    const Accepted cases[] = {
        {{}, play(false)},
        {{"--vsync"}, play(true)},
        {{"--version"}, {.request = CommandLineRequest::PrintVersion, .play = PlayOptions{}}},
        {{"--help"}, {.request = CommandLineRequest::PrintUsage, .play = PlayOptions{}}},
        {{"-h"}, {.request = CommandLineRequest::PrintUsage, .play = PlayOptions{}}},
        {{"--record", "run.druvel-replay"}, play(false, "run.druvel-replay")},
        {{"--vsync", "--record", "-"}, play(true, "-")},
        // Without a name, the game names a new file itself.
        {{"--record"}, play(false, "")},
        {{"--record", "--vsync"}, play(true, "")},
        {{"--replay", "run", "--vsync"}, play(true, std::nullopt, "run")},
        {{"--check", "--replay", "run"}, play(false, std::nullopt, "run", true)},
        {{"--replay", "run", "--check", "--last-frame", "end.png"},
         play(false, std::nullopt, "run", true, "end.png")},
    };
    for (const Accepted& c : cases) {
        const auto line = parse_command_line(c.arguments);
        // The assertion ends the test before *line could be read without a value. The first case
        // has no arguments, and front() on an empty vector is undefined, hence the check for
        // empty.
        ASSERT_TRUE(line.has_value())
            << (c.arguments.empty() ? "" : c.arguments.front()) << ": " << line.error();
        EXPECT_EQ(*line, c.line) << (c.arguments.empty() ? "" : c.arguments.front());
    }
}

TEST(CommandLine, RejectedArgumentsAreNamed)
{
    // Some of these arguments are good on their own: --version and --help are each accepted alone
    // but not together, and --vsync once but not twice. Spelling is matched exactly, so neither
    // capitals nor --vsync=1 pass.
    const std::vector<std::vector<const char*>> cases = {{"--verison"},
                                                         {"-v"},
                                                         {""},
                                                         {"room.txt"},
                                                         {"--version", "--help"},
                                                         {"--help", "extra"},
                                                         {"--vsync=1"},
                                                         {"-vsync"},
                                                         {"--VSYNC"},
                                                         {"--vsync", "--vsync"},
                                                         {"--vsync", "--version"},
                                                         {"--replay"},
                                                         {"--last-frame"}};
    for (const auto& arguments : cases) {
        const auto line = parse_command_line(arguments);
        ASSERT_FALSE(line.has_value()) << arguments.front();
        // The quotes are part of the search, so an error that quotes "--vsync=1" does not count as
        // naming "--vsync". With two arguments, naming either is enough. The std::string is needed
        // because adding a char to a const char* would move the pointer instead of joining text.
        const bool names_one = std::ranges::any_of(arguments, [&](const char* argument) {
            return line.error().find('"' + std::string(argument) + '"') != std::string::npos;
        });
        EXPECT_TRUE(names_one) << line.error();
    }
}

TEST(CommandLine, ReplayOptionsThatDoNotGoTogether)
{
    struct Case {
        std::vector<const char*> arguments;
        std::string message;
    };
    // An option is not taken as a file name: in --record --replay b the second word still counts
    // as an option and clashes with the first, and in --replay --vsync the name is missing.
    const Case cases[] = {
        {{"--record", "a", "--replay", "b"}, "\"--record\" and \"--replay\" cannot be used together"},
        {{"--check"}, "\"--check\" needs \"--replay FILE\""},
        {{"--replay", "a", "--check", "--vsync"}, "\"--vsync\" has no use with it"},
        {{"--replay", "a", "--last-frame", "b.png"}, "\"--last-frame\" needs \"--check\""},
        {{"--record", "--replay", "b"}, "\"--record\" and \"--replay\" cannot be used together"},
        {{"--replay", "--vsync"}, "\"--replay\" needs a file name after it"},
        {{"--replay", "a", "--replay", "b"}, "\"--replay\" is given twice"},
    };
    for (const Case& c : cases) {
        const auto line = parse_command_line(c.arguments);
        ASSERT_FALSE(line.has_value()) << c.message;
        EXPECT_NE(line.error().find(c.message), std::string::npos) << line.error();
    }
}

TEST(CommandLine, VersionAndUsageText)
{
    EXPECT_EQ(version_text(), std::string("Druvel ") + DRUVEL_TEST_VERSION + "\n");
    const std::string usage = usage_text();
    // The braced list needs a single element type, so the literals are made std::string to match
    // controls_text(). The usage must hold that whole text as one unbroken piece.
    for (const std::string& part :
         {std::string("Usage: druvel"), std::string("--help"), std::string("--version"),
          std::string("--vsync"), std::string("--record [FILE]"), std::string("--replay FILE"),
          std::string("--check"), std::string("--last-frame PICTURE"), std::string("DRUVEL_LOG"),
          controls_text()})
        EXPECT_NE(usage.find(part), std::string::npos) << part;
}

} // namespace
} // namespace druvel::platform
