/*
 * Chooses the records of one update step and gathers them in a buffer reused from step to step.
 * While replay_ holds a value, next_step goes through replay_step, otherwise through player_step,
 * and only the latter's result reaches the recorder. The span returned points into records_ or
 * straight into the caller's own records, so it must be used before the next call and while the
 * caller's records still stand. When a replay ends, end_replay empties replay_, which makes the
 * following call the player's. replay_from turns a file's bytes into a replay that play() can
 * take.
 */
#include "platform/sdl/step_input.hpp"

#include "base/window_size.hpp"
#include "platform/sdl/logging.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <variant>

namespace druvel::platform {

namespace {

using game::InputEvent;

// Where a new game has the cursor: the bottom-left corner, in records' terms (y down).
constexpr game::MouseMove start_cursor{0.0f, base::window_pixels};

// Picks out whichever record types have a `pad` member at compile time; the others give nullopt.
std::optional<game::PadId> pad_of(const InputEvent& record)
{
    return std::visit(
        [](const auto& r) -> std::optional<game::PadId> {
            if constexpr (requires { r.pad; }) return r.pad;
            return std::nullopt;
        },
        record);
}

bool is_left_click(const InputEvent& record)
{
    const auto* down = std::get_if<game::MouseDown>(&record);
    return down != nullptr && down->button == game::MouseButton::left();
}

bool takes_over(const InputEvent& record)
{
    const auto* key = std::get_if<game::KeyDown>(&record);
    const auto* button = std::get_if<game::PadDown>(&record);
    return (key != nullptr && key->key == game::Key::Escape) ||
           (button != nullptr && button->button == game::PadButton::Start);
}

} // namespace

void StepInput::play(game::Replay replay)
{
    replay_.emplace(std::move(replay));
    replay_cursor_ = start_cursor;
    replay_held_ = game::HeldDirections{};
}

void StepInput::record_to(StepRecorder* recorder)
{
    recorder_ = recorder;
    recorded_steps_ = 0;
}

std::span<const InputEvent> StepInput::next_step(std::span<const InputEvent> from_player)
{
    if (replay_) return replay_step(from_player);
    const std::span<const InputEvent> records = player_step(from_player);
    if (recorder_ != nullptr) recorder_->step_taken(recorded_steps_++, records);
    return records;
}

std::span<const InputEvent> StepInput::player_step(std::span<const InputEvent> from_player)
{
    // A lone record with nothing waiting can neither be merged nor exceed the limit, so it is
    // passed on uncopied.
    if (waiting_.empty() && from_player.size() <= 1) return from_player;
    records_.clear();
    // The older leftovers come first, ahead of the new records. Clearing records_ before the swap
    // leaves waiting_ empty, so no record is played twice.
    records_.swap(waiting_);
    records_.insert(records_.end(), from_player.begin(), from_player.end());
    merge_movements(records_);
    if (records_.size() > game::max_records_per_step) {
        const auto limit = records_.begin() + static_cast<std::ptrdiff_t>(game::max_records_per_step);
        // The tail is copied out before the erase destroys it. It is merged again with the next
        // step's records.
        waiting_.assign(limit, records_.end());
        records_.erase(limit, records_.end());
    }
    return records_;
}

std::span<const InputEvent> StepInput::end_replay(std::span<const InputEvent> from_player)
{
    // Whatever the replay still holds is let go; then the player's own records.
    records_.clear();
    // Releases every key value up to Down, held or not. The releases precede the player's records,
    // so a key pressed in this same step stays pressed.
    for (int key = 0; key <= static_cast<int>(game::Key::Down); ++key)
        records_.push_back(game::KeyUp{static_cast<game::Key>(key)});
    for (const game::PadId pad : replay_held_.pads_in_use())
        records_.push_back(game::PadGone{pad});
    replay_.reset();
    records_.insert(records_.end(), from_player.begin(), from_player.end());
    return records_;
}

std::span<const InputEvent> StepInput::replay_step(std::span<const InputEvent> from_player)
{
    // Checked before a step is taken, so the end is noticed on the call after the last recorded
    // step.
    if (replay_->finished()) {
        native_log().info("The replay has ended after {} steps: the game is the player's again",
                          replay_->steps_taken());
        return end_replay(from_player);
    }
    if (std::ranges::any_of(from_player, takes_over)) {
        native_log().info("The player took over after {} steps of the replay", replay_->steps_taken());
        return end_replay(from_player);
    }

    records_.clear();
    const std::span<const InputEvent> recorded = replay_->next_step();
    records_.assign(recorded.begin(), recorded.end());
    for (const InputEvent& record : recorded) {
        if (const auto* move = std::get_if<game::MouseMove>(&record)) replay_cursor_ = *move;
        replay_held_.apply(record);
    }
    // The player's clicks still reach the speaker button, where the player's cursor is; the
    // replay's cursor is put back afterwards.
    for (const InputEvent& record : from_player) {
        if (const auto* move = std::get_if<game::MouseMove>(&record)) player_cursor_ = *move;
        // With the replay's cursor at (100, 200) and the player's at (600, 40), a click becomes a
        // move to (600, 40), the press, and a move back to (100, 200).
        if (is_left_click(record)) {
            records_.push_back(player_cursor_);
            records_.push_back(record);
            records_.push_back(replay_cursor_);
        }
    }
    return records_;
}

// Works in place and keeps the order: moves A and B, a press, then moves C and D become B, the
// press, D.
void merge_movements(std::vector<InputEvent>& records)
{
    // From the last record back, the kept ones gathered at the end: whether a later cursor
    // movement comes before any mouse button, and for each controller whether a later stick
    // movement comes before its other records, and whether that one leans. Controllers beyond
    // the few of one step are simply not merged. Nothing is allocated: this runs every step.
    struct LaterStick {
        game::PadId pad = 0;
        // Empty when no later stick movement is known, or another record of that controller came
        // between.
        std::optional<bool> leans;
    };
    std::array<LaterStick, 8> later_sticks{};
    std::size_t pads_seen = 0;
    const auto later_stick = [&](game::PadId pad) -> std::optional<bool>* {
        for (std::size_t i = 0; i < pads_seen; ++i)
            if (later_sticks[i].pad == pad) return &later_sticks[i].leans;
        if (pads_seen == later_sticks.size()) return nullptr;
        later_sticks[pads_seen] = {pad, std::nullopt};
        return &later_sticks[pads_seen++].leans;
    };
    bool later_move = false;
    std::size_t kept_from = records.size();
    for (std::size_t i = records.size(); i-- > 0;) {
        const InputEvent& record = records[i];
        bool replaced = false;
        if (std::holds_alternative<game::MouseMove>(record)) {
            replaced = later_move;
            later_move = true;
        } else if (std::holds_alternative<game::MouseDown>(record) ||
                   std::holds_alternative<game::MouseUp>(record)) {
            later_move = false;
        } else if (const auto* stick = std::get_if<game::PadStick>(&record)) {
            if (std::optional<bool>* later = later_stick(stick->pad)) {
                const bool leans = stick->x != 0.0f;
                // An empty optional equals neither true nor false, so the last movement is kept.
                // For x of 0.4, 0.9, 0.0, only 0.4 goes: 0.9 leans and 0.0 does not.
                replaced = *later == leans;
                *later = leans;
            }
        } else if (const std::optional<game::PadId> pad = pad_of(record)) {
            if (std::optional<bool>* later = later_stick(*pad)) later->reset();
        }
        // kept_from never falls below i, so no unread record is overwritten.
        if (!replaced) records[--kept_from] = record;
    }
    records.erase(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(kept_from));
}

std::expected<game::Replay, std::string> replay_from(std::span<const std::uint8_t> bytes,
                                                     const std::string& name, game::ReplayLimits limits)
{
    const auto refused = [&](const std::string& why) {
        return std::unexpected("replay \"" + name + "\" cannot be played: " + why);
    };
    auto replay = game::read_replay(bytes, limits);
    if (!replay) return refused(replay.error());
    // Checked only once the bytes have been read as a replay, since the check needs its contents.
    if (auto fits = game::check_content(*replay, game::content_fingerprint()); !fits)
        return refused(fits.error());
    return replay;
}

} // namespace druvel::platform
