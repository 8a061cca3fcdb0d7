// A fatal error reaches the player on standard error and, where the platform shows one (Windows),
// in a box titled "Druvel" with the same text; then the process ends with a failure status.
#include "base/fatal.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <future>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace druvel::base {
namespace {

struct ShownBox {
    std::string title;
    std::string text;
};
std::vector<ShownBox> shown_boxes;

void record_box(const char* title, const char* text)
{
    shown_boxes.push_back({title, text});
}

TEST(FatalReport, TheSameTextGoesToStandardErrorAndTheBox)
{
    shown_boxes.clear();
    testing::internal::CaptureStderr();
    report_fatal("could not create an OpenGL ES 2.0 context (no EGL)", &record_box);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "fatal error: could not create an OpenGL ES 2.0 context (no EGL)\n");
    ASSERT_EQ(shown_boxes.size(), 1u);
    EXPECT_EQ(shown_boxes[0].title, "Druvel");
    EXPECT_EQ(shown_boxes[0].text, "fatal error: could not create an OpenGL ES 2.0 context (no EGL)");
}

// In a death test standard error goes to a pipe or file: on Windows too the report is written
// there without a box (a modal box would leave the test waiting).
TEST(FatalDeathTest, EndsTheProcessWithAFailureStatus)
{
    EXPECT_EXIT(fatal("the entered room has no entrance on the side of the entry"),
                testing::ExitedWithCode(EXIT_FAILURE),
                "^fatal error: the entered room has no entrance on the side of the entry\n$");
}

TEST(FatalReport, WorkThatSucceededGivesItsValue)
{
    std::future<int> work = std::async(std::launch::async, [] { return 7; });
    EXPECT_EQ(get_or_fatal(work, "could not load the game's content"), 7);
}

// Work on another thread (the content loading of start-up) that throws ends in the fatal report
// with the exception's text, not in std::terminate's abort.
TEST(FatalDeathTest, WorkThatThrewIsReportedWithItsText)
{
    struct Case {
        const char* thrown;
        std::function<int()> work;
        const char* report;
    };
    const Case cases[] = {
        {"std::bad_alloc", []() -> int { throw std::bad_alloc(); },
         "^fatal error: could not load the game's content: std::bad_alloc\n$"},
        {"std::runtime_error", []() -> int { throw std::runtime_error("the music stream ends early"); },
         "^fatal error: could not load the game's content: the music stream ends early\n$"},
        {"no std::exception", []() -> int { throw 42; },
         "^fatal error: could not load the game's content: an unknown error\n$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.thrown);
        EXPECT_EXIT(
            {
                std::future<int> work = std::async(std::launch::async, c.work);
                get_or_fatal(work, "could not load the game's content");
            },
            testing::ExitedWithCode(EXIT_FAILURE), c.report);
    }
}

} // namespace
} // namespace druvel::base
