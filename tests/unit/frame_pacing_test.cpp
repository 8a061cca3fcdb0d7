// Frames in step with the display (--vsync): the refresh period, the request for vertical sync, the
// check that the driver really waits, the next frame time and what the loop does next, each with
// an injected clock.
#include "platform/sdl/frame_pacing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace druvel::platform {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

constexpr Clock::duration sixty_hertz = nanoseconds(16'666'666);
const Clock::time_point start{seconds(1000)};

TEST(FramePacing, RefreshPeriodOfTheDisplayOrSixtyHertz)
{
    struct Case {
        int refresh_hz;
        Clock::duration period;
    };
    const Case cases[] = {
        {60, sixty_hertz},
        {144, nanoseconds(6'944'444)},
        {59, nanoseconds(16'949'152)},
        {1, seconds(1)},
        {0, sixty_hertz},
        {-1, sixty_hertz},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refresh_period(c.refresh_hz), c.period) << c.refresh_hz << " Hz";
}

TEST(FramePacing, AsksForAdaptiveThenPlainVerticalSync)
{
    struct Case {
        const char* name;
        std::vector<int> accepted; // the intervals the driver accepts
        std::vector<int> asked;
        std::optional<int> result;
    };
    const Case cases[] = {
        {"adaptive accepted", {-1, 1}, {-1}, -1},
        {"only plain accepted", {1}, {-1, 1}, 1},
        {"neither accepted", {}, {-1, 1}, std::nullopt},
        {"only an unasked interval accepted", {2}, {-1, 1}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<int> asked;
        const std::optional<int> result = ask_for_vertical_sync([&](int interval) {
            asked.push_back(interval);
            return std::ranges::find(c.accepted, interval) != c.accepted.end() ? 0 : -1;
        });
        EXPECT_EQ(asked, c.asked) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
    }
}

TEST(FramePacing, GameWaitsFromTheStartOnlyWhereTheDriverAcceptedNoInterval)
{
    struct Case {
        std::optional<int> accepted;
        bool game_waits;
    };
    const Case cases[] = {{-1, false}, {1, false}, {std::nullopt, true}};
    for (const Case& c : cases) {
        const FramePacer pacer = start_pacing(c.accepted, sixty_hertz, start);
        EXPECT_EQ(pacer.game_waits, c.game_waits) << c.accepted.value_or(0);
        // Either way the first frame is drawn at once.
        EXPECT_TRUE(std::holds_alternative<DrawFrame>(next_step(pacer, {}, start)))
            << c.accepted.value_or(0);
    }
}

TEST(FramePacing, NextFrameTimeKeepsTheRhythmWithoutCatchingUp)
{
    struct Case {
        const char* name;
        Clock::duration since_previous; // when the frame ended, after the previous frame time
        Clock::duration next;           // the next frame time, after the previous frame time
    };
    const Clock::duration p = sixty_hertz;
    const Case cases[] = {
        {"drawn at once", Clock::duration::zero(), p},
        {"drawn within the period", p - nanoseconds(1), p},
        {"drawn to the end of the period", p, p},
        {"late by a nanosecond skips a frame time", p + nanoseconds(1), 2 * p},
        {"late to the end of the next period", 2 * p, 2 * p},
        // 600 periods are 9.9999996 s.
        {"back after ten seconds hidden", seconds(10), 601 * p},
        {"a clock before the previous frame time", -milliseconds(1), p},
    };
    for (const Case& c : cases)
        EXPECT_EQ(next_frame_time(start, start + c.since_previous, p) - start, c.next) << c.name;
}

// Frames shown with the driver trusted, at the start times `first` after the start, then every
// interval of `pattern` in turn: the frame at which the game takes the waiting over (0 for none
// within 300 frames).
int frame_that_hands_waiting_to_the_game(Clock::duration period, const std::vector<Clock::duration>& first,
                                         const std::vector<Clock::duration>& pattern)
{
    FramePacer pacer = start_pacing(vertical_sync, period, start);
    Clock::time_point now = start;
    for (int frame = 1; frame <= 300; ++frame) {
        const std::size_t i = static_cast<std::size_t>(frame - 1);
        now = i < first.size() ? start + first[i] : now + pattern[(i - first.size()) % pattern.size()];
        if (frame_shown(pacer, now, now) == PacingChange::GameWaits) {
            EXPECT_TRUE(pacer.game_waits);
            EXPECT_EQ(pacer.next_frame, now + period) << "the game's first wait is one period";
            return frame;
        }
        EXPECT_FALSE(pacer.game_waits);
    }
    return 0;
}

TEST(FramePacing, DriverThatPresentsFasterThanTheDisplayHandsWaitingToTheGame)
{
    struct Case {
        const char* name;
        Clock::duration period;
        std::vector<Clock::duration> first; // the first frames' times after the start
        std::vector<Clock::duration> pattern;
        int handed_at; // 0: the driver keeps the waiting
    };
    const Clock::duration p = sixty_hertz;
    const Clock::duration zero = Clock::duration::zero();
    const Case cases[] = {
        {"driver waits for every refresh", p, {}, {p}, 0},
        {"driver queues three frames at the start", p, {zero, zero, zero}, {p}, 0},
        {"a late frame, then one at once", p, {}, {p, p + p / 2, p / 2}, 0},
        {"a fifth above the refresh rate is taken for the display's", p, {}, {nanoseconds(14'285'714)}, 0},
        {"driver ignores sync, 300 frames a second", p, {}, {microseconds(3333)}, 37},
        {"driver ignores sync on a busy machine, 100 a second", p, {}, {milliseconds(10)}, 37},
        // With a period of 36 ms a check's 30 periods hold 36 frames 30 ms apart, the first at its
        // start: the 37th falls on its end and begins the next check. A nanosecond sooner each,
        // the 37th is within.
        {"36 frames a check, again and again", milliseconds(36), {zero}, {milliseconds(30)}, 0},
        {"37 frames within a check", milliseconds(36), {zero}, {milliseconds(30) - nanoseconds(1)}, 37},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frame_that_hands_waiting_to_the_game(c.period, c.first, c.pattern), c.handed_at) << c.name;
}

TEST(FramePacing, GameThatWaitsSchedulesItsNextFrame)
{
    FramePacer pacer = start_pacing(std::nullopt, sixty_hertz, start);
    EXPECT_EQ(frame_shown(pacer, start, start + milliseconds(3)), PacingChange::None);
    EXPECT_EQ(pacer.next_frame, start + sixty_hertz);
    EXPECT_EQ(frame_shown(pacer, start + sixty_hertz + milliseconds(17), start + sixty_hertz + milliseconds(20)),
              PacingChange::None);
    EXPECT_EQ(pacer.next_frame, start + 3 * sixty_hertz);
}

// How a step compares for the test's messages and equality.
std::string describe(const PacedStep& step)
{
    if (std::holds_alternative<DrawFrame>(step)) return "draw";
    if (const auto* wait = std::get_if<WaitForEvent>(&step))
        return "wait for an event, " + std::to_string(wait->timeout.count()) + " ms at most";
    return "sleep until +" + std::to_string((std::get<SleepUntil>(step).until - start).count()) + " ns";
}

TEST(FramePacing, NextStepDrawsWaitsOrSleeps)
{
    FramePacer driver_waits = start_pacing(adaptive_vertical_sync, sixty_hertz, start);
    FramePacer game_waits = start_pacing(std::nullopt, sixty_hertz, start);
    game_waits.next_frame = start + sixty_hertz;
    struct Case {
        const char* name;
        const FramePacer& pacer;
        WindowSight sight;
        Clock::duration since_start;
        PacedStep step;
    };
    const Case cases[] = {
        {"driver waits in the swap", driver_waits, {}, milliseconds(1), DrawFrame{}},
        {"game waits: the frame time has come", game_waits, {}, sixty_hertz, DrawFrame{}},
        {"game waits: the frame time has passed", game_waits, {}, sixty_hertz + milliseconds(5),
         DrawFrame{}},
        {"game waits: whole milliseconds for events", game_waits, {}, nanoseconds(1'000'000),
         WaitForEvent{milliseconds(15)}},
        {"game waits: exactly one millisecond left", game_waits, {}, sixty_hertz - milliseconds(1),
         WaitForEvent{milliseconds(1)}},
        {"game waits: less than a millisecond left", game_waits, {}, sixty_hertz - nanoseconds(999'999),
         SleepUntil{start + sixty_hertz}},
        {"game waits: a nanosecond left", game_waits, {}, sixty_hertz - nanoseconds(1),
         SleepUntil{start + sixty_hertz}},
        {"hidden, driver waits: nothing drawn", driver_waits, {.hidden = true}, milliseconds(1),
         WaitForEvent{hidden_wait}},
        {"hidden, a frame due: nothing drawn", game_waits, {.hidden = true}, sixty_hertz, WaitForEvent{hidden_wait}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(next_step(c.pacer, c.sight, start + c.since_start)), describe(c.step)) << c.name;
}

// The event loop on an injected clock, with no events: a frame begun at time t after the start
// takes `draw_time(t)`, and the window's sight at t is `sight(t)`. Returns the frames' start times.
template <class DrawTime, class Sight>
std::vector<Clock::duration> frames_drawn(std::optional<int> accepted, DrawTime draw_time, Sight sight,
                                          Clock::duration run_for)
{
    FramePacer pacer = start_pacing(accepted, sixty_hertz, start);
    std::vector<Clock::duration> frames;
    Clock::time_point now = start;
    while (now - start < run_for) {
        const PacedStep step = next_step(pacer, sight(now - start), now);
        if (std::holds_alternative<DrawFrame>(step)) {
            const Clock::time_point started = now;
            frames.push_back(now - start);
            now += draw_time(now - start);
            frame_shown(pacer, started, now);
        } else if (const auto* wait = std::get_if<WaitForEvent>(&step)) {
            EXPECT_LE(wait->timeout, hidden_wait) << "every wait is bounded";
            now += wait->timeout;
        } else {
            now = std::get<SleepUntil>(step).until;
        }
    }
    return frames;
}

long frames_between(const std::vector<Clock::duration>& frames, Clock::duration from, Clock::duration to)
{
    return std::ranges::count_if(frames, [&](Clock::duration t) { return t >= from && t < to; });
}

TEST(FramePacing, HiddenWindowDrawsNothingAndComesBackInRhythm)
{
    struct Case {
        const char* name;
        std::optional<int> accepted;
    };
    // The driver accepts plain sync and ignores it, as Mesa does through EGL under Xvfb, or accepts
    // nothing, as through GLX: either way the game ends up waiting, 3 ms frames at 60 Hz.
    const Case cases[] = {{"driver ignores the interval it accepted", vertical_sync},
                          {"driver accepts no interval", std::nullopt}};
    for (const Case& c : cases) {
        const auto frames = frames_drawn(
            c.accepted, [](Clock::duration) { return Clock::duration(milliseconds(3)); },
            [](Clock::duration t) { return WindowSight{.hidden = t >= seconds(2) && t < seconds(5)}; }, seconds(7));
        EXPECT_EQ(frames_between(frames, seconds(1), seconds(2)), 60) << c.name;
        EXPECT_EQ(frames_between(frames, seconds(2), seconds(5)), 0) << c.name;
        EXPECT_EQ(frames_between(frames, seconds(6), seconds(7)), 60) << c.name;
        // The first frame after the window came back is drawn as soon as the loop looks.
        const auto back = std::ranges::find_if(frames, [](Clock::duration t) { return t >= seconds(5); });
        ASSERT_NE(back, frames.end()) << c.name;
        EXPECT_LT(*back, seconds(5) + hidden_wait) << c.name;
    }
}

// A window on a hidden Wayland workspace looks shown to the game, but the compositor holds each
// frame back until SDL's vertical sync gives up after 100 ms. Here that happens from 2 s to 5 s
// after the start; otherwise the driver waits for the display, 16 ms a frame.
TEST(FramePacing, WindowTheCompositorHoldsBackIsLookedAtOnceASecondWhileOutOfFocus)
{
    const auto held_from_two_to_five = [](Clock::duration t) {
        return Clock::duration(t >= seconds(2) && t < seconds(5) ? milliseconds(100) : milliseconds(16));
    };
    struct Case {
        const char* name;
        Clock::duration focus_back; // the window is out of focus from 2 s until then
        long frames_while_held;     // from 3 s to 4.5 s, once the holding is known
    };
    const Case cases[] = {
        // As on a workspace not shown: a frame a second.
        {"out of focus", seconds(7), 2},
        // Focused the window is shown after all: frames at the compositor's pace.
        {"in focus", seconds(2), 15},
        // The focus comes back while the frames are held: a frame at once, as the loop looks.
        {"focus back at 4.5 s", milliseconds(4500), 2},
    };
    for (const Case& c : cases) {
        const auto frames = frames_drawn(
            vertical_sync, held_from_two_to_five,
            [&](Clock::duration t) { return WindowSight{.focused = t < seconds(2) || t >= c.focus_back}; },
            seconds(7));
        EXPECT_EQ(frames_between(frames, seconds(1), seconds(2)), 62) << c.name;
        EXPECT_EQ(frames_between(frames, seconds(3), milliseconds(4500)), c.frames_while_held) << c.name;
        const auto focused = std::ranges::find_if(frames, [&](Clock::duration t) { return t >= c.focus_back; });
        if (focused != frames.end()) {
            EXPECT_LT(*focused, c.focus_back + hidden_wait) << c.name;
        }
        // Once frames are shown at once again, they follow at the display's pace.
        EXPECT_EQ(frames_between(frames, seconds(6), seconds(7)), 62) << c.name;
    }
}

// Slow frames out of focus on a busy machine, two in a row at most, never pause the game.
TEST(FramePacing, SlowFramesOutOfFocusAreNotTakenForAHiddenWindow)
{
    int frame = 0;
    const auto two_slow_then_one_quick = [&](Clock::duration) {
        return Clock::duration(++frame % 3 == 0 ? milliseconds(16) : milliseconds(90));
    };
    const auto frames = frames_drawn(vertical_sync, two_slow_then_one_quick,
                                     [](Clock::duration) { return WindowSight{.focused = false}; }, seconds(2));
    // Three frames take 196 ms: ten rounds, and the first frame of the eleventh, in two seconds.
    EXPECT_EQ(frames.size(), 31u);
}

} // namespace
} // namespace druvel::platform
