#include "platform/sdl/step_input.hpp"

#include "base/window_size.hpp"
#include "platform/sdl/logging.hpp"

#include <algorithm>
#include <variant>

namespace druvel::platform {

namespace {

using game::InputEvent;

// Where a new game has the cursor: the bottom-left corner, in records' terms (y down).
constexpr game::MouseMove start_cursor{0.0f, base::window_pixels};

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

} // namespace

void StepInput::play(game::Replay replay)
{
    replay_.emplace(std::move(replay));
    replay_cursor_ = start_cursor;
    replay_pads_.clear();
}

void StepInput::record_to(StepRecorder* recorder)
{
    recorder_ = recorder;
    recorded_steps_ = 0;
}

std::span<const InputEvent> StepInput::next_step(std::span<const InputEvent> from_player)
{
    if (replay_) return replay_step(from_player);
    if (recorder_ != nullptr) recorder_->step_taken(recorded_steps_++, from_player);
    return from_player;
}

std::span<const InputEvent> StepInput::replay_step(std::span<const InputEvent> from_player)
{
    records_.clear();
    if (replay_->finished()) {
        // Whatever the replay still holds is let go; then the player's own records.
        native_log().info("The replay has ended after {} steps: the game is the player's again",
                          replay_->steps_taken());
        for (int key = 0; key <= static_cast<int>(game::Key::Down); ++key)
            records_.push_back(game::KeyUp{static_cast<game::Key>(key)});
        for (const game::PadId pad : replay_pads_)
            records_.push_back(game::PadGone{pad});
        replay_.reset();
        records_.insert(records_.end(), from_player.begin(), from_player.end());
        return records_;
    }

    const std::span<const InputEvent> recorded = replay_->next_step();
    records_.assign(recorded.begin(), recorded.end());
    for (const InputEvent& record : recorded) {
        if (const auto* move = std::get_if<game::MouseMove>(&record)) replay_cursor_ = *move;
        const std::optional<game::PadId> pad = pad_of(record);
        if (pad && std::ranges::find(replay_pads_, *pad) == replay_pads_.end()) replay_pads_.push_back(*pad);
    }
    // The player's clicks still reach the speaker button, where the player's cursor is; the
    // replay's cursor is put back afterwards.
    for (const InputEvent& record : from_player) {
        if (const auto* move = std::get_if<game::MouseMove>(&record)) player_cursor_ = *move;
        if (is_left_click(record)) {
            records_.push_back(player_cursor_);
            records_.push_back(record);
            records_.push_back(replay_cursor_);
        }
    }
    return records_;
}

std::expected<game::Replay, std::string> replay_from(std::span<const std::uint8_t> bytes, const std::string& name)
{
    const auto refused = [&](const std::string& why) {
        return std::unexpected("replay \"" + name + "\" cannot be played: " + why);
    };
    auto replay = game::read_replay(bytes);
    if (!replay) return refused(replay.error());
    if (auto fits = game::check_content(*replay, game::content_fingerprint()); !fits) return refused(fits.error());
    return replay;
}

} // namespace druvel::platform
