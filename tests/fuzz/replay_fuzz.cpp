// Any bytes given to the replay reader either become a replay or are refused with a message; it
// never reads outside the bytes. A replay it accepts has its steps in order, within its step
// count, each with a record the game knows, and writing it again gives back the same replay.
#include "game/replay_file.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace druvel::game;
    const auto replay = read_replay(std::span<const std::uint8_t>(data, size));
    if (!replay) {
        if (replay.error().empty()) std::abort();
        return 0;
    }
    std::optional<std::uint64_t> previous;
    std::vector<std::uint8_t> again = replay_header(replay->content, replay->game_version);
    for (const ReplayStep& step : replay->steps) {
        if ((previous && step.step <= *previous) || step.step >= replay->step_count) std::abort();
        if (step.records.empty() || step.records.size() > max_records_per_step) std::abort();
        append_replay_step(again, previous, step.step, step.records);
        previous = step.step;
    }
    const auto count = replay_step_count(replay->step_count);
    std::copy(count.begin(), count.end(), again.begin() + replay_step_count_offset);
    const auto reread = read_replay(again);
    if (!reread || *reread != *replay) std::abort();
    return 0;
}
