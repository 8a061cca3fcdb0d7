// The priority floor: once it is in place, no thread of the process can be put below the priority
// the game started with, by any of the ways libraries use; without it each of those ways works
// (which shows the checks can see a lowered thread). Each case runs in a child process, since the
// floor cannot be taken away again.
#include "platform/desktop/priority_floor.hpp"

#include <gtest/gtest.h>

#if defined(__linux__)

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <thread>

namespace druvel {
namespace {

struct LoweringCase {
    const char* name;
    void (*lower)(); // asks, from the thread itself, for a lower priority
};

void PrintTo(const LoweringCase& lowering, std::ostream* out)
{
    *out << lowering.name;
}

// sched_setattr(thread, attributes, flags), which glibc offers no wrapper for.
void set_attributes(std::uint32_t wanted_policy, std::int32_t wanted_nice)
{
    struct {
        std::uint32_t size = 48;
        std::uint32_t policy = 0;
        std::uint64_t flags = 0;
        std::int32_t nice = 0;
        std::uint32_t priority = 0;
        std::uint64_t runtime = 0, deadline = 0, period = 0;
    } attributes;
    attributes.policy = wanted_policy;
    attributes.nice = wanted_nice;
    syscall(SYS_sched_setattr, 0, &attributes, 0);
}

const LoweringCase lowering_cases[] = {
    // SDL's low-priority threads (audio hotplug), by thread id.
    {"SetpriorityNineteen", [] { setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19); }},
    {"Nice", [] { [[maybe_unused]] const int ignored = nice(10); }},
    // Mesa's queue threads: SCHED_BATCH; other libraries' idle work: SCHED_IDLE.
    {"SchedBatch",
     [] {
         sched_param parameters{};
         pthread_setschedparam(pthread_self(), SCHED_BATCH, &parameters);
     }},
    {"SchedIdle",
     [] {
         sched_param parameters{};
         pthread_setschedparam(pthread_self(), SCHED_IDLE, &parameters);
     }},
    {"SchedIdleResetOnFork",
     [] {
         sched_param parameters{};
         sched_setscheduler(0, SCHED_IDLE | SCHED_RESET_ON_FORK, &parameters);
     }},
    // The newer call that takes the policy and nice value through a pointer (struct sched_attr).
    {"SchedAttrIdle", [] { set_attributes(SCHED_IDLE, 0); }},
    {"SchedAttrNineteen", [] { set_attributes(SCHED_OTHER, 19); }},
};

// Whether a new thread that asks for a lower priority still runs at `nice` with the normal policy.
bool thread_keeps_priority(const LoweringCase& lowering, int nice)
{
    bool kept = false;
    std::thread([&] {
        lowering.lower();
        kept = getpriority(PRIO_PROCESS, 0) == nice && sched_getscheduler(0) == SCHED_OTHER;
    }).join();
    return kept;
}

// The nice value this test runs at (a developer may run the tests under `nice`): the game's
// threads keep whatever value the game started with.
int own_nice()
{
    errno = 0;
    const int value = getpriority(PRIO_PROCESS, 0);
    return errno == 0 ? value : 0;
}

class PriorityFloorDeathTest : public testing::TestWithParam<LoweringCase> {};

TEST_P(PriorityFloorDeathTest, KeepsEveryThreadAtTheGamePriority)
{
    EXPECT_EXIT(
        {
            if (!platform::keep_threads_at_the_game_priority()) std::exit(2);
            std::exit(thread_keeps_priority(GetParam(), own_nice()) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_P(PriorityFloorDeathTest, WithoutItTheThreadIsLowered)
{
    EXPECT_EXIT(std::exit(thread_keeps_priority(GetParam(), own_nice()) ? 0 : 1), testing::ExitedWithCode(1),
                "");
}

// A game started five steps nicer than the test keeps that value for all its threads: the floor is
// the game's own nice value.
TEST_P(PriorityFloorDeathTest, FloorIsTheNiceValueTheGameStartedWith)
{
    EXPECT_EXIT(
        {
            const int started_with = own_nice() + 5;
            if (setpriority(PRIO_PROCESS, 0, started_with) != 0) std::exit(3);
            if (!platform::keep_threads_at_the_game_priority()) std::exit(2);
            std::exit(thread_keeps_priority(GetParam(), started_with) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Requests, PriorityFloorDeathTest, testing::ValuesIn(lowering_cases),
                         [](const testing::TestParamInfo<LoweringCase>& request) {
                             return request.param.name;
                         });

} // namespace
} // namespace druvel

#endif
