/*
 * Runs the frame loop template against a window, a game and a GL object that do nothing but log,
 * with the time passed in by hand, so that each frame's steps and order of calls can be compared
 * exactly. A Driver owns both the log and the loop; its frame() moves the clock on, calls
 * run_frame and counts the steps the log has gained. Input goes into the loop's new_input before a
 * frame and is read back from the logged steps. Some tests set or read the accumulator and the
 * input buffers directly, since these carry over from one frame to the next.
 */
#include "platform/sdl/frame_loop.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace druvel::platform {
namespace {

using game::InputEvent;
using game::Key;
using game::KeyDown;
using game::KeyUp;
using game::MouseButton;
using game::MouseDown;
using game::MouseMove;
using game::MouseUp;
using game::MouseWheel;
using std::chrono::microseconds;
using std::chrono::nanoseconds;

// Stand-ins that write what the frame loop asks of them into one shared log.
struct Log {
    std::vector<std::string> calls;
    std::vector<std::vector<InputEvent>> steps; // the records each update step received
};
struct TestWindow {
    Log* log;
};
struct TestGame {
    Log* log;
};
struct TestGl {
    Log* log;
    void collect_garbage() { log->calls.push_back("collect_garbage"); }
};
void update(TestGame& game, std::span<const InputEvent> input)
{
    game.log->calls.push_back("update");
    // Copies the records, because the span merely borrows storage that the loop empties again.
    game.log->steps.emplace_back(input.begin(), input.end());
}
void draw_frame(TestWindow&, TestGame& game, TestGl&)
{
    game.log->calls.push_back("render");
}
void present(TestWindow& window)
{
    window.log->calls.push_back("present");
}

using TestLoop = FrameLoop<TestWindow, TestGame, TestGl>;

// The loop's parts hold the address of log, so a copied Driver would go on writing to the log of
// the first. The order of the members counts too: loop reads now while it is being built.
struct Driver {
    Log log;
    Clock::time_point now{};
    TestLoop loop{.window = TestWindow{&log}, .last_frame = now, .game = TestGame{&log}, .gl = TestGl{&log}};

    // Runs one frame `elapsed` after the previous one; returns how many steps it ran.
    int frame(Clock::duration elapsed)
    {
        const auto before = log.steps.size();
        now += elapsed;
        run_frame(loop, now);
        return static_cast<int>(log.steps.size() - before);
    }
};

struct TimingCase {
    const char* name;
    std::vector<Clock::duration> frames;
    std::vector<int> expected_steps;
};

void PrintTo(const TimingCase& c, std::ostream* os)
{
    *os << c.name;
}

class FrameTiming : public testing::TestWithParam<TimingCase> {};

TEST_P(FrameTiming, RunsTheExpectedStepsPerFrame)
{
    Driver driver;
    std::vector<int> steps;
    for (const auto elapsed : GetParam().frames)
        steps.push_back(driver.frame(elapsed));
    EXPECT_EQ(steps, GetParam().expected_steps);
}

// The cases place a step between 16666.5 and 16667 microseconds. At 33333 a frame, the first falls
// just short of two steps and runs one; the nearly full step left over makes about 49999 in the
// second, enough for two. After the two-second stall the next frame runs a single step, so time
// above the cap is dropped, not owed.
INSTANTIATE_TEST_SUITE_P(
    Frames, FrameTiming,
    testing::Values(
        TimingCase{
            "SixtyHertz", std::vector<Clock::duration>(8, microseconds(16667)), {1, 1, 1, 1, 1, 1, 1, 1}},
        TimingCase{"ThirtyHertz", std::vector<Clock::duration>(6, microseconds(33333)), {1, 2, 2, 2, 2, 2}},
        TimingCase{"StallIsCappedAtFiveSteps", {std::chrono::seconds(2), microseconds(16667)}, {5, 1}},
        TimingCase{"FirstRedrawWithinAStepRunsNone", {microseconds(16000), microseconds(1000)}, {0, 1}},
        TimingCase{"BelowOneMicrosecondIsDropped",
                   {nanoseconds(999), nanoseconds(999), nanoseconds(999), microseconds(16667)},
                   {0, 0, 0, 1}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(FrameLoop, ElapsedTimeCountsWholeMicroseconds)
{
    EXPECT_EQ(frame_seconds(nanoseconds(999)), 0.0f);
    // The last 999 ns are cut off, not rounded up to 16668 microseconds.
    EXPECT_EQ(frame_seconds(nanoseconds(16'667'999)), 16667.0f / 1000000.0f);
    EXPECT_EQ(frame_seconds(std::chrono::seconds(2)), 2.0f);
}

TEST(FrameLoop, AccumulatorExactlyAtOneStepRunsNone)
{
    Driver driver;
    driver.loop.accumulator = step_seconds;
    // A step needs more than step_seconds saved up; equal is not enough.
    EXPECT_EQ(driver.frame(Clock::duration::zero()), 0);
    EXPECT_EQ(driver.loop.accumulator, step_seconds);
}

TEST(FrameLoop, StallHandsTheRecordsToTheFirstStepOnly)
{
    Driver driver;
    driver.loop.new_input = {KeyDown{Key::D}, KeyUp{Key::D}};
    EXPECT_EQ(driver.frame(std::chrono::seconds(2)), 5);
    ASSERT_EQ(driver.log.steps.size(), 5u);
    EXPECT_EQ(driver.log.steps[0], (std::vector<InputEvent>{KeyDown{Key::D}, KeyUp{Key::D}}));
    for (std::size_t i = 1; i < 5; ++i)
        EXPECT_TRUE(driver.log.steps[i].empty()) << "step " << i;
    // Four steps' worth less than the cap stays: a hair above zero, below one step.
    EXPECT_GT(driver.loop.accumulator, 0.0f);
    EXPECT_LT(driver.loop.accumulator, 1e-6f);
}

TEST(FrameLoop, RecordsOfFramesWithoutStepsReachTheNextStepInOrder)
{
    Driver driver;
    driver.loop.new_input = {KeyDown{Key::A}};
    EXPECT_EQ(driver.frame(microseconds(5000)), 0);
    driver.loop.new_input.push_back(MouseMove{10.0f, 20.0f});
    EXPECT_EQ(driver.frame(microseconds(5000)), 0);
    driver.loop.new_input.push_back(KeyUp{Key::A});
    // 5000 + 5000 + 7000 = 17000 microseconds, the first total above one step.
    EXPECT_EQ(driver.frame(microseconds(7000)), 1);
    ASSERT_EQ(driver.log.steps.size(), 1u);
    EXPECT_EQ(driver.log.steps[0],
              (std::vector<InputEvent>{KeyDown{Key::A}, MouseMove{10.0f, 20.0f}, KeyUp{Key::A}}));
    EXPECT_TRUE(driver.loop.pending_input.empty());
    EXPECT_TRUE(driver.loop.new_input.empty());
}

TEST(FrameLoop, EveryFrameRendersPresentsAndCollectsOnceAfterItsSteps)
{
    Driver driver;
    driver.frame(microseconds(1000));
    // With the 1000 left from the first frame this makes 34333 microseconds: two steps, and about
    // 1000 over.
    driver.frame(microseconds(33333));
    EXPECT_EQ(driver.log.calls, (std::vector<std::string>{"render", "present", "collect_garbage", "update",
                                                          "update", "render", "present", "collect_garbage"}));
}

} // namespace
} // namespace druvel::platform
