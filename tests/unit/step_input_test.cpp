// Where the update steps' records come from: the player's go through (and to a recording, step
// by step); a replay's take their place until it ends, with only a click on the speaker button
// of the player's getting through; at its end what it held is let go and the player goes on.
#include "platform/sdl/step_input.hpp"

#include <gtest/gtest.h>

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

} // namespace
} // namespace druvel::platform
