// Any bytes given to the replay reader either become a replay or are refused with a message; it
// never reads outside the bytes. A replay it accepts has its steps in order, within its step
// count, each with a record the game knows, writing it again gives back the same steps, and
// running it as --check does costs what its limits allow and no more: the fuzzer's time and
// memory limits per input (tests/fuzz/CMakeLists.txt) fail any claim that costs more.
#include "game/replay_file.hpp"
#include "game/replay_run.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace druvel::game;
    // Ten minutes of play and a megabyte: small enough that every input runs in a fraction of a
    // second under the sanitizers, the same code as at the game's own limits.
    constexpr ReplayLimits limits{.steps = 10 * 60 * 60, .bytes = 1u << 20};
    auto replay = read_replay(std::span<const std::uint8_t>(data, size), limits);
    if (!replay) {
        if (replay.error().empty()) std::abort();
        return 0;
    }
    if (replay->steps.size() > size || replay->step_count > limits.steps) std::abort();
    std::optional<std::uint64_t> previous;
    std::vector<std::uint8_t> again = replay_header(replay->content, replay->game_version);
    const std::vector<ReplayStep> steps = replay_steps(*replay);
    for (const ReplayStep& step : steps) {
        if ((previous && step.step <= *previous) || step.step >= replay->step_count) std::abort();
        if (step.records.empty() || step.records.size() > max_records_per_step) std::abort();
        append_replay_step(again, previous, step.step, step.records);
        previous = step.step;
    }
    const auto count = replay_step_count(replay->step_count);
    std::copy(count.begin(), count.end(), again.begin() + replay_step_count_offset);
    const auto reread = read_replay(again, limits);
    if (!reread || replay_steps(*reread) != steps || reread->step_count != replay->step_count) std::abort();

    Game game = simulation_game();
    const RunEnd end = run_replay(game, std::move(*replay));
    if (end.steps != reread->step_count) std::abort();
    return 0;
}
