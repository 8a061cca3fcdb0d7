// Where each update step's records come from, and where they go besides the game.
//
// They come from the player, or, while a replay plays, from the replay: the player's keys and
// controllers do not reach the game until it ends, but a click on the speaker button mutes and
// unmutes as always, and Escape or a controller's Start ends the replay at once. When the replay
// ends, whatever it held is let go and the player plays on from there. While the player plays, a
// recording (when there is one) gets every step.
//
// A step takes at most max_records_per_step of the player's records, so that a recording never
// holds a step its reader refuses: a cursor or stick movement that a later one of the same step
// replaces goes, and whatever is still beyond the limit (a pile of input after a stall) waits for
// the next step. The game and the recording get the same records.
#pragma once

#include "game/held_directions.hpp"
#include "game/input_event.hpp"
#include "game/replay_run.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace druvel::platform {

// Takes every update step as it is taken: its number (from 0) and the records it took.
class StepRecorder {
  public:
    virtual ~StepRecorder() = default;
    virtual void step_taken(std::uint64_t step, std::span<const game::InputEvent> records) = 0;
};

class StepInput {
  public:
    // From the next step on, the steps are `replay`'s, from its first (the caller puts the game
    // back at the start of a run).
    void play(game::Replay replay);

    // From the next step on, the player's steps go to `recorder` too (nullptr: nowhere), counted
    // from the next step as step 0.
    void record_to(StepRecorder* recorder);

    bool replaying() const { return replay_.has_value(); }
    bool recording() const { return recorder_ != nullptr; }

    // The records of the next step, given those the player made since the last one.
    std::span<const game::InputEvent> next_step(std::span<const game::InputEvent> from_player);

  private:
    std::span<const game::InputEvent> player_step(std::span<const game::InputEvent> from_player);
    std::span<const game::InputEvent> replay_step(std::span<const game::InputEvent> from_player);
    std::span<const game::InputEvent> end_replay(std::span<const game::InputEvent> from_player);

    std::optional<game::ReplayCursor> replay_;
    game::MouseMove replay_cursor_{};  // where the replay last put the cursor
    game::MouseMove player_cursor_{};  // where the player's cursor is, while the replay plays
    game::HeldDirections replay_held_; // what the replay's records hold, to be let go at its end
    StepRecorder* recorder_ = nullptr;
    std::uint64_t recorded_steps_ = 0;
    std::vector<game::InputEvent> records_;
    std::vector<game::InputEvent> waiting_; // the player's records beyond the last step's limit
};

// Drops every cursor movement that a later one replaces before a mouse button uses it, and every
// stick movement that a later one of the same controller replaces (both leaning, or both at
// rest, with no other record of that controller between): the game ends each step the same.
void merge_movements(std::vector<game::InputEvent>& records);

// The replay held in `bytes`, read from the file `name`, made for this game's content; or a
// message that names the file and says what is wrong with it.
std::expected<game::Replay, std::string> replay_from(std::span<const std::uint8_t> bytes,
                                                     const std::string& name, game::ReplayLimits limits = {});

} // namespace druvel::platform
