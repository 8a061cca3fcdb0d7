// Recording a run: whatever the recorder writes, the game's reader reads back as the records the
// game took, at the limits too (a pile of input in one step, the most bytes, the most steps), and
// a player's file is never written over.
#include "game/replay_file.hpp"
#include "platform/desktop/replays.hpp"
#include "platform/sdl/step_input.hpp"

#include "test_paths.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace druvel::platform {
namespace {

namespace fs = std::filesystem;
using game::InputEvent;
using Records = std::vector<InputEvent>;

class Recordings : public testing::Test {
  protected:
    void SetUp() override
    {
        file_ = druvel::test::test_path("recording", ".druvel-replay");
        fs::remove(file_);
    }
    void TearDown() override { fs::remove(file_); }

    std::unique_ptr<Recording> start(game::ReplayLimits limits = {})
    {
        auto recording = Recording::start(file_.string(), limits);
        EXPECT_TRUE(recording.has_value()) << (recording ? "" : recording.error());
        return recording ? std::move(*recording) : nullptr;
    }

    game::Replay read_back(game::ReplayLimits limits = {}) const
    {
        auto replay = load_replay(file_.string(), limits);
        EXPECT_TRUE(replay.has_value()) << (replay ? "" : replay.error());
        return replay ? std::move(*replay) : game::Replay{};
    }

    fs::path file_;
};

TEST_F(Recordings, APileOfInputInOneStepIsReadBackAsTheGameTookIt)
{
    auto recording = start();
    ASSERT_NE(recording, nullptr);
    StepInput input;
    input.record_to(recording.get());
    Records pile;
    for (int i = 0; i < 9000; ++i) {
        pile.push_back(game::MouseMove{static_cast<float>(i), 1.0f});
        pile.push_back(i % 2 == 0 ? InputEvent{game::KeyDown{game::Key::W}}
                                  : InputEvent{game::KeyUp{game::Key::W}});
    }
    std::vector<Records> taken;
    for (int step = 0; step < 5; ++step) {
        const auto records = input.next_step(step == 0 ? pile : Records{});
        taken.emplace_back(records.begin(), records.end());
    }
    const game::Replay replay = read_back();
    EXPECT_EQ(replay.step_count, 5u);
    EXPECT_EQ(replay.warning, "");
    std::vector<Records> read(5);
    for (const game::ReplayStep& step : game::replay_steps(replay))
        read[step.step] = step.records;
    EXPECT_EQ(read, taken);
    EXPECT_GT(taken[1].size(), 0u); // the pile did not fit in one step
}

// The same limits, smaller, for the recorder and the reader alike: a recording stops as it would
// pass one, and the reader takes the file it leaves.
TEST_F(Recordings, ARecordingStopsAtTheLimitsAndStaysReadable)
{
    const game::ReplayLimits limits{.steps = 1000, .bytes = 20000};
    auto recording = start(limits);
    ASSERT_NE(recording, nullptr);
    const Records busy(game::max_records_per_step, InputEvent{game::KeyDown{game::Key::W}});
    std::uint64_t step = 0;
    while (recording->stopped().empty() && step < 100)
        recording->step_taken(step++, busy);
    EXPECT_EQ(recording->stopped(), "the replay has reached the 20000 bytes a replay can be");
    EXPECT_LE(fs::file_size(file_), limits.bytes);
    EXPECT_EQ(read_back(limits).step_count, step - 1);

    recording.reset(); // closed first: Windows removes no file that is open
    fs::remove(file_);
    recording = start(limits);
    ASSERT_NE(recording, nullptr);
    const Records press{game::KeyDown{game::Key::D}};
    recording->step_taken(0, press);
    recording->step_taken(limits.steps - 1, press);
    EXPECT_EQ(recording->stopped(), "");
    recording->step_taken(limits.steps, press);
    EXPECT_EQ(recording->stopped(), "the run is longer than the day of play a replay can hold");
    EXPECT_EQ(read_back(limits).step_count, limits.steps);
}

TEST_F(Recordings, APlayersFileIsNeverWrittenOver)
{
    std::ofstream(file_) << "my notes";
    const auto refused = Recording::start(file_.string());
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(),
              "could not record to \"" + file_.string() +
                  "\": a file of that name exists already; name a new file, or give --record no "
                  "name to record into the game's data folder");
    std::ifstream in(file_);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "my notes");
}

} // namespace
} // namespace druvel::platform
