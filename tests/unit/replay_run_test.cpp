// Running recorded runs: the committed replays end where they ended when they were played (on
// every system the tests run on: this is what makes a replay shareable), a run put back at its
// start plays a replay as a new game does, and the state hash sees what the run decides.
#include "game/replay_file.hpp"
#include "game/replay_run.hpp"
#include "game/rules.hpp"
#include "game/update.hpp"
#include "test_world.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace druvel::game {
namespace {

const std::filesystem::path committed = std::filesystem::path(DRUVEL_SOURCE_DIR) / "tests" / "replays";

std::string contents(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    EXPECT_TRUE(in.good()) << file;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Replay committed_replay(const std::string& name)
{
    const std::string bytes = contents(committed / (name + ".druvel-replay"));
    auto replay = read_replay(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    EXPECT_TRUE(replay.has_value()) << name << ": " << (replay ? "" : replay.error());
    return replay.value_or(Replay{});
}

// Each committed replay with the end its run reached when it was recorded (<name>.end, as --check
// printed it on Linux).
TEST(ReplayRun, CommittedReplaysEndWhereTheirRunsEnded)
{
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(committed)) {
        if (entry.path().extension() != ".druvel-replay") continue;
        const std::string name = entry.path().stem().string();
        const Replay replay = committed_replay(name);
        EXPECT_TRUE(check_content(replay, content_fingerprint()).has_value()) << name;
        Game game = simulation_game();
        EXPECT_EQ(run_end_text(run_replay(game, replay)), contents(committed / (name + ".end"))) << name;
        ++checked;
    }
    EXPECT_GE(checked, 3);
}

TEST(ReplayRun, ARestartedRunPlaysAReplayAsANewGameDoes)
{
    const Replay replay = committed_replay("descent");
    Game fresh = simulation_game();
    const RunEnd expected = run_replay(fresh, replay);

    Game played = testing::make_test_world();
    for (int i = 0; i < 90; ++i)
        update(played, i % 30 == 0 ? std::vector<InputEvent>{KeyDown{Key::D}, KeyDown{Key::W}}
                                   : std::vector<InputEvent>{});
    update(played, std::vector<InputEvent>{MouseMove{15, 20}, MouseDown{MouseButton::left()}}); // mutes
    ASSERT_TRUE(played.music_muted);
    restart_run(played);
    EXPECT_EQ(state_hash(played), state_hash(simulation_game()));
    const RunEnd end = run_replay(played, replay);
    EXPECT_EQ(run_end_text(end), run_end_text(expected));
    EXPECT_EQ(played.mixer->voice(played.music_voice)->volume, music_volume);
}

TEST(ReplayRun, TheStateHashSeesWhatTheRunDecides)
{
    const Game start = simulation_game();
    const std::uint64_t at_start = state_hash(start);
    const std::vector<void (*)(Game&)> changes = {
        [](Game& g) { g.player.pos.x += 1e-6f; },
        [](Game& g) { g.player.vel.y = -0.0f; },
        [](Game& g) { g.player.facing_left = true; },
        [](Game& g) { next_u64(g.rng); },
        [](Game& g) { g.particles.push_back(Particle{}); },
        [](Game& g) { g.held.apply(KeyDown{Key::Left}); },
        [](Game& g) { g.held.apply(PadStick{3, 0.5f}); },
        [](Game& g) { g.mouse.y = 1.0f; },
        [](Game& g) { g.jump_time = 1.0f; },
        [](Game& g) { g.entry.side = Side::Top; },
        [](Game& g) { toggle_music(g); },
        [](Game& g) { g.current_room = TileKind::Green; },
        [](Game& g) { g.move_voice = 7; },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        Game changed = simulation_game();
        changes[i](changed);
        EXPECT_NE(state_hash(changed), at_start) << "change " << i;
    }
}

TEST(ReplayRun, TheEndIsPrintedExactly)
{
    const RunEnd end{.steps = 3600, .room = TileKind::Green, .position = {7.5f, 0.1f}, .hash = 0xab};
    EXPECT_EQ(run_end_text(end), "steps 3600\nroom Green\nposition 7.5 0.100000001\nstate 00000000000000ab\n");
}

} // namespace
} // namespace druvel::game
