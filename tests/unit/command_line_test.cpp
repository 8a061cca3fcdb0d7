// The command line: nothing plays, --vsync plays in step with the display, --version and --help
// (or -h) print and end, anything else is an error that names the argument.
#include "platform/desktop/command_line.hpp"
#include "platform/sdl/controls.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace druvel::platform {
namespace {

struct Accepted {
    std::vector<const char*> arguments;
    CommandLineRequest request;
};

TEST(CommandLine, AcceptedRequests)
{
    const Accepted cases[] = {
        {{}, CommandLineRequest::Play},
        {{"--vsync"}, CommandLineRequest::PlayWithVsync},
        {{"--version"}, CommandLineRequest::PrintVersion},
        {{"--help"}, CommandLineRequest::PrintUsage},
        {{"-h"}, CommandLineRequest::PrintUsage},
    };
    for (const Accepted& c : cases) {
        const auto request = parse_command_line(c.arguments);
        ASSERT_TRUE(request.has_value()) << (c.arguments.empty() ? "" : c.arguments.front());
        EXPECT_EQ(*request, c.request) << (c.arguments.empty() ? "" : c.arguments.front());
    }
}

TEST(CommandLine, RejectedArgumentsAreNamed)
{
    const std::vector<std::vector<const char*>> cases = {
        {"--verison"},           {"-v"},        {""},       {"room.txt"}, {"--version", "--help"},
        {"--help", "extra"},     {"--vsync=1"}, {"-vsync"}, {"--VSYNC"},  {"--vsync", "--vsync"},
        {"--vsync", "--version"}};
    for (const auto& arguments : cases) {
        const auto request = parse_command_line(arguments);
        ASSERT_FALSE(request.has_value()) << arguments.front();
        if (arguments.size() == 1) {
            EXPECT_NE(request.error().find('"' + std::string(arguments.front()) + '"'), std::string::npos)
                << request.error();
        }
    }
}

TEST(CommandLine, VersionAndUsageText)
{
    EXPECT_EQ(version_text(), std::string("Druvel ") + DRUVEL_TEST_VERSION + "\n");
    const std::string usage = usage_text();
    for (const std::string& part :
         {std::string("Usage: druvel"), std::string("--help"), std::string("--version"),
          std::string("--vsync"), std::string("DRUVEL_LOG"), controls_text()})
        EXPECT_NE(usage.find(part), std::string::npos) << part;
}

} // namespace
} // namespace druvel::platform
