// Running a recorded run: a game that only simulates, a run put back at its start, the hash of
// everything a run decides, and a replay taken one update step at a time.
#pragma once

#include "game/game.hpp"
#include "game/replay_file.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace druvel::game {

// The game as start-up leaves it, with the built-in rooms but without anything to draw with, a
// sound device or sounds: all that the update steps need.
Game simulation_game();

// Puts the run back where a new game starts: the player in the Blue room, no dust, the random
// generator at its seed, nothing held, the music playing. What the game draws with stays.
void restart_run(Game& game);

// A hash of the run's whole state: the room, the player, the dust, the random generator, the
// cursor, what is held, the entry in progress, the timers and whether the music is muted and the
// walking loop plays. Two games that took the same steps from the start have the same hash on
// every machine.
std::uint64_t state_hash(const Game& game);

// A replay's steps, handed out one update step at a time: every step gets the records it took
// when it was recorded, most of them none. Each step is decoded as it is taken.
class ReplayCursor {
  public:
    explicit ReplayCursor(Replay replay);
    // The reader looks into the replay's own bytes, which a move keeps and a copy would not.
    ReplayCursor(ReplayCursor&&) = default;
    ReplayCursor& operator=(ReplayCursor&&) = default;
    ReplayCursor(const ReplayCursor&) = delete;
    ReplayCursor& operator=(const ReplayCursor&) = delete;

    bool finished() const { return taken_ >= replay_.step_count; }
    std::uint64_t steps_taken() const { return taken_; }

    // The records of the next step; empty once finished.
    std::span<const InputEvent> next_step();

  private:
    Replay replay_;
    ReplayStepReader reader_;
    std::optional<std::uint64_t> next_recorded_; // the next step that took records, decoded
    std::vector<InputEvent> next_records_;       // its records
    std::vector<InputEvent> taking_;             // the records handed out last
    std::uint64_t taken_ = 0;
};

// Where a run ended.
struct RunEnd {
    std::uint64_t steps = 0;
    TileKind room = TileKind::Blue;
    Vec2 position;
    std::uint64_t hash = 0;
};

// Runs every step of `replay` on `game`, which is at the start of a run.
RunEnd run_replay(Game& game, Replay replay);

// Where a run ended, as --check prints it:
//   steps 3600
//   room Green
//   position 7.5 2.0
//   state 0123456789abcdef
std::string run_end_text(const RunEnd& end);

} // namespace druvel::game
