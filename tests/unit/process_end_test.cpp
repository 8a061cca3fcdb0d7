// How the process ends: a close ends it with status 0 at once, whatever else is going on; a close
// that arrives while a fatal error is being reported keeps the failure status; and the terminal's
// signals end it unless the game was started with them ignored. Each case runs in a child process.
#include "base/process_end.hpp"
#include "platform/desktop/interrupt.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace druvel {
namespace {

TEST(ProcessEndDeathTest, CloseEndsWithSuccess)
{
    EXPECT_EXIT(base::end_after_close(), testing::ExitedWithCode(EXIT_SUCCESS), "");
}

TEST(ProcessEndDeathTest, CloseDuringAFatalReportKeepsTheFailureStatus)
{
    EXPECT_EXIT(
        {
            // The report has begun (and never finishes, as when nobody reads standard error).
            ASSERT_TRUE(base::claim_end_for_failure());
            base::end_after_close();
        },
        testing::ExitedWithCode(EXIT_FAILURE), "");
}

#ifndef _WIN32

// A thread stuck writing to standard error (a full pipe nobody reads) holds its lock; the close
// must not wait for it.
TEST(ProcessEndDeathTest, CloseEndsWhileStandardErrorIsBlocked)
{
    EXPECT_EXIT(
        {
            flockfile(stderr);
            std::thread([] {
                alarm(2); // a close that waits for the lock is ended by SIGALRM instead
                base::end_after_close();
            }).join();
        },
        testing::ExitedWithCode(EXIT_SUCCESS), "");
}

struct SignalCase {
    int signal;
    bool started_ignored;
    int status; // the status the child ends with
};

class InterruptDeathTest : public testing::TestWithParam<SignalCase> {};

// The child raises the signal and, if it survives, ends with status 3.
TEST_P(InterruptDeathTest, EndsTheGameUnlessStartedIgnored)
{
    const SignalCase& c = GetParam();
    EXPECT_EXIT(
        {
            if (c.started_ignored) std::signal(c.signal, SIG_IGN);
            platform::end_process_on_interrupt();
            std::raise(c.signal);
            std::_Exit(3);
        },
        testing::ExitedWithCode(c.status), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptDeathTest,
                         testing::Values(SignalCase{SIGINT, false, EXIT_SUCCESS},
                                         SignalCase{SIGTERM, false, EXIT_SUCCESS},
                                         SignalCase{SIGINT, true, 3}, SignalCase{SIGTERM, true, 3}));

#endif

} // namespace
} // namespace druvel
