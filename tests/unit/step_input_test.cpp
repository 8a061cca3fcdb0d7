// Where the update steps' records come from: the player's go through (and to a recording, step
// by step); a replay's take their place until it ends, with only a click on the speaker button
// of the player's getting through; at its end what it held is let go and the player goes on.
#include "platform/sdl/step_input.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace druvel::platform {
namespace {

using game::InputEvent;
using game::Key;
using Records = std::vector<InputEvent>;

struct Taken {
    std::uint64_t step;
    Records records;
    friend bool operator==(const Taken&, const Taken&) = default;
};

class Kept final : public StepRecorder {
  public:
    void step_taken(std::uint64_t step, std::span<const InputEvent> records) override
    {
        taken.push_back({step, Records(records.begin(), records.end())});
    }
    std::vector<Taken> taken;
};

Records next(StepInput& input, const Records& from_player)
{
    const auto records = input.next_step(from_player);
    return {records.begin(), records.end()};
}

TEST(StepInput, ThePlayersRecordsGoThroughAndToTheRecording)
{
    StepInput input;
    EXPECT_EQ(next(input, {game::KeyDown{Key::D}}), Records{game::KeyDown{Key::D}});
    Kept kept;
    input.record_to(&kept);
    next(input, {});
    next(input, {game::KeyUp{Key::D}, game::KeyDown{Key::W}});
    next(input, {});
    const std::vector<Taken> expected{{0, {}}, {1, {game::KeyUp{Key::D}, game::KeyDown{Key::W}}}, {2, {}}};
    EXPECT_EQ(kept.taken, expected);
}

TEST(StepInput, AReplayTakesThePlayersPlaceUntilItEndsThenLetsGo)
{
    const std::vector<game::ReplayStep> steps = {{0, {game::KeyDown{Key::D}, game::PadStick{4, 1.0f}}},
                                                 {2, {game::KeyDown{Key::A}}}};
    const game::Replay replay = game::replay_of(steps, 3);
    StepInput input;
    Kept kept;
    input.play(replay);
    const Records first{game::KeyDown{Key::D}, game::PadStick{4, 1.0f}};
    EXPECT_EQ(next(input, {game::KeyDown{Key::Space}}), first);
    EXPECT_EQ(next(input, {game::PadDown{1, game::PadButton::South}}), Records{});
    EXPECT_EQ(next(input, {}), Records{game::KeyDown{Key::A}});
    EXPECT_TRUE(input.replaying());

    const Records after = next(input, {game::KeyDown{Key::W}});
    EXPECT_FALSE(input.replaying());
    Records expected;
    for (int key = 0; key <= static_cast<int>(Key::Down); ++key)
        expected.push_back(game::KeyUp{static_cast<Key>(key)});
    expected.push_back(game::PadGone{4});
    expected.push_back(game::KeyDown{Key::W});
    EXPECT_EQ(after, expected);
    EXPECT_EQ(next(input, {game::KeyUp{Key::W}}), Records{game::KeyUp{Key::W}});
}

TEST(StepInput, WhileAReplayPlaysTheSpeakerButtonStillAnswersThePlayer)
{
    const std::vector<game::ReplayStep> steps = {{1, {game::MouseMove{300, 400}}}};
    const game::Replay replay = game::replay_of(steps, 10);
    StepInput input;
    input.play(replay);
    const game::MouseDown click{game::MouseButton::left()};
    // Before the replay moved the cursor, it is where a new game has it.
    EXPECT_EQ(next(input, {game::MouseMove{15, 660}, click}),
              (Records{game::MouseMove{15, 660}, click, game::MouseMove{0, 675}}));
    const Records replays_move{game::MouseMove{300, 400}};
    EXPECT_EQ(next(input, {game::MouseMove{20, 650}}), replays_move);
    EXPECT_EQ(next(input, {game::MouseDown{game::MouseButton::right()}, click}),
              (Records{game::MouseMove{20, 650}, click, game::MouseMove{300, 400}}));
}

// Escape or a controller's Start ends a replay at once: what it held is let go, and the player's
// records of that step already count.
TEST(StepInput, EscapeOrStartTakesOverFromAReplay)
{
    const std::vector<game::ReplayStep> steps = {{0, {game::KeyDown{Key::D}, game::PadStick{4, 1.0f}}}};
    const Records takeovers[] = {{game::KeyDown{Key::Escape}}, {game::PadDown{2, game::PadButton::Start}}};
    for (const Records& takeover : takeovers) {
        StepInput input;
        input.play(game::replay_of(steps, 1000000));
        next(input, {});
        EXPECT_EQ(next(input, {game::KeyDown{Key::A}}), Records{});
        const Records after = next(input, takeover);
        EXPECT_FALSE(input.replaying());
        Records expected;
        for (int key = 0; key <= static_cast<int>(Key::Down); ++key)
            expected.push_back(game::KeyUp{static_cast<Key>(key)});
        expected.push_back(game::PadGone{4});
        expected.insert(expected.end(), takeover.begin(), takeover.end());
        EXPECT_EQ(after, expected);
    }
}

// A replay may name any number of controllers: only those that still hold something (at most the
// game's controller slots) are let go at its end.
TEST(StepInput, AReplayLetsGoOfNoMoreControllersThanTheGameHasSlots)
{
    std::vector<game::ReplayStep> steps;
    for (game::PadId pad = 0; pad < 20000; ++pad)
        steps.push_back({static_cast<std::uint64_t>(pad), {game::PadStick{pad, 1.0f}}});
    StepInput input;
    input.play(game::replay_of(steps, steps.size()));
    for (std::size_t i = 0; i < steps.size(); ++i)
        next(input, {});
    const Records after = next(input, {});
    const auto gone = std::ranges::count_if(
        after, [](const InputEvent& r) { return std::holds_alternative<game::PadGone>(r); });
    EXPECT_EQ(gone, 8);
    EXPECT_EQ(after.back(), (InputEvent{game::PadGone{7}}));
}

struct Merging {
    const char* what;
    Records records;
    Records merged;
};

TEST(StepInput, MovementsThatALaterOneReplacesGo)
{
    using game::MouseMove;
    using game::PadStick;
    const game::MouseDown click{game::MouseButton::left()};
    const game::MouseUp release{game::MouseButton::left()};
    const Merging cases[] = {
        {"cursor moves", {MouseMove{1, 1}, MouseMove{2, 2}, MouseMove{3, 3}}, {MouseMove{3, 3}}},
        {"a click keeps the move before it",
         {MouseMove{1, 1}, click, MouseMove{2, 2}, release, MouseMove{3, 3}, MouseMove{4, 4}},
         {MouseMove{1, 1}, click, MouseMove{2, 2}, release, MouseMove{4, 4}}},
        {"keys between moves",
         {MouseMove{1, 1}, game::KeyDown{Key::D}, MouseMove{2, 2}},
         {game::KeyDown{Key::D}, MouseMove{2, 2}}},
        {"one stick's moves", {PadStick{1, 0.5f}, PadStick{1, 0.7f}, PadStick{1, 0.9f}}, {PadStick{1, 0.9f}}},
        {"each stick its own",
         {PadStick{1, 0.5f}, PadStick{2, 0.5f}, PadStick{1, 0.9f}},
         {PadStick{2, 0.5f}, PadStick{1, 0.9f}}},
        // A stick at rest takes no slot where a leaning one does: those are kept apart.
        {"leaning, then at rest",
         {PadStick{1, 0.5f}, PadStick{1, 0.0f}},
         {PadStick{1, 0.5f}, PadStick{1, 0.0f}}},
        {"unplugged between",
         {PadStick{1, 0.5f}, game::PadGone{1}, PadStick{1, 0.9f}},
         {PadStick{1, 0.5f}, game::PadGone{1}, PadStick{1, 0.9f}}},
        {"a button between",
         {PadStick{1, 0.5f}, game::PadDown{1, game::PadButton::DpadLeft}, PadStick{1, 0.9f}},
         {PadStick{1, 0.5f}, game::PadDown{1, game::PadButton::DpadLeft}, PadStick{1, 0.9f}}},
    };
    for (const Merging& c : cases) {
        StepInput input;
        EXPECT_EQ(next(input, c.records), c.merged) << c.what;
    }
}

// However many records pile up (a stall), a step takes no more than a replay's step can hold; the
// rest come in the next steps, in order, and the recording gets exactly what the game got.
TEST(StepInput, AStepTakesNoMoreRecordsThanAReplayStepHolds)
{
    Records pile;
    for (int i = 0; i < 10000; ++i)
        pile.push_back(i % 2 == 0 ? InputEvent{game::KeyDown{Key::D}} : InputEvent{game::KeyUp{Key::D}});
    StepInput input;
    Kept kept;
    input.record_to(&kept);
    Records got = next(input, pile);
    EXPECT_EQ(got.size(), game::max_records_per_step);
    for (int step = 0; step < 3; ++step) {
        const Records more = next(input, {});
        EXPECT_LE(more.size(), game::max_records_per_step);
        got.insert(got.end(), more.begin(), more.end());
    }
    EXPECT_EQ(got, pile);
    Records recorded;
    for (const Taken& taken : kept.taken)
        recorded.insert(recorded.end(), taken.records.begin(), taken.records.end());
    EXPECT_EQ(recorded, pile);
}

} // namespace
} // namespace druvel::platform
