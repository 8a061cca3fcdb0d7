// How fast --check runs a recorded run: an hour of play (216,000 steps), made of the committed
// minute of mixed play over and over, simulated from a new game without drawing or sound. The
// counter "x real time" is the hour's 3,600 s over the time the run took.
#include "game/replay_file.hpp"
#include "game/replay_run.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using namespace druvel;

constexpr std::uint64_t hour_of_steps = 60 * 60 * 60;

game::Replay hour_of_play()
{
    std::ifstream in(DRUVEL_SOURCE_DIR "/tests/replays/mixed.druvel-replay", std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto minute = game::read_replay(bytes);
    if (!minute) std::abort();
    std::vector<game::ReplayStep> steps;
    for (std::uint64_t start = 0; start + minute->step_count <= hour_of_steps; start += minute->step_count) {
        for (game::ReplayStep step : game::replay_steps(*minute)) {
            step.step += start;
            steps.push_back(std::move(step));
        }
    }
    return game::replay_of(steps, hour_of_steps, minute->content);
}

void BM_CheckAnHourOfPlay(benchmark::State& state)
{
    const game::Replay hour = hour_of_play();
    for (auto _ : state) {
        game::Game game = game::simulation_game();
        benchmark::DoNotOptimize(game::run_replay(game, hour));
    }
    state.counters["x real time"] = benchmark::Counter(3600.0 * static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CheckAnHourOfPlay)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
