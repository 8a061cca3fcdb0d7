// The replay file: a recorded run as the update steps' input records, and what it was recorded
// against.
//
// Layout, every number little-endian:
//   0   8 bytes  the tag "DRUVELRP"
//   8   u16      the format's version (1)
//   10  u16      0
//   12  u32      0
//   16  u64      how many update steps the run has taken so far (rewritten in place as it runs)
//   24  u64      the simulation fingerprint (content_fingerprint.hpp)
//   32  u64      the pictures fingerprint
//   40  u8       the length of the game's version text, then that text
// and then, for each step that took records, in increasing step order:
//   varint       the steps between it and the step before that took records, times 2, plus 1 if
//                it took several records (the first such step counts from step 0)
//   varint       with several records: how many (2 or more)
//   each record  a key press as the key's byte (0 to 37), a key release as 64 + the key; any other
//                record as 128 + its tag (the InputEvent alternative's index), then its fields:
//                a mouse button as its tag byte and number byte; a cursor or wheel movement as
//                two f32; a controller as its id (zigzag varint), then a button byte or the
//                stick's f32.
// Steps without records take no room. A file is complete at every moment that a writer is not
// inside a write; one whose last step was cut off inside a write plays up to the step before.
//
// A file comes from anywhere, so what it costs is bounded by the limits below, which the recorder
// keeps too: whatever the game records, it reads back. A replay keeps its steps as the file holds
// them and decodes each as it is taken, so its memory is the size of the file.
#pragma once

#include "game/content_fingerprint.hpp"
#include "game/input_event.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace druvel::game {

inline constexpr std::uint16_t replay_format_version = 1;
inline constexpr std::size_t replay_header_size = 40;       // before the version text
inline constexpr std::size_t replay_step_count_offset = 16; // where the step count is rewritten

// The limits of a replay. A day of play checks in about a second, and a day of the busiest play
// (the cursor moving on every step) fits in the bytes.
inline constexpr std::size_t max_records_per_step = 4096;               // far beyond what one step gets
inline constexpr std::uint64_t max_replay_steps = 24ull * 60 * 60 * 60; // a day at 60 steps a second
inline constexpr std::size_t max_replay_bytes = 64u << 20;              // 64 MiB

// The limits the recorder and the reader keep; only tests choose smaller ones.
struct ReplayLimits {
    std::uint64_t steps = max_replay_steps;
    std::size_t bytes = max_replay_bytes;
};

struct ReplayStep {
    std::uint64_t step = 0;
    std::vector<InputEvent> records;
    friend bool operator==(const ReplayStep&, const ReplayStep&) = default;
};

struct Replay {
    ContentFingerprint content;
    std::string game_version;        // the bytes the file gives, shown only through printable_text
    std::uint64_t step_count = 0;    // every step the run took, those without records included
    std::vector<std::uint8_t> steps; // the steps that took records, as the file holds them, checked
    std::string warning;             // what was left out of a file cut off inside a step; or empty
    friend bool operator==(const Replay&, const Replay&) = default;
};

// The header of a new replay of a run that has taken no step yet.
std::vector<std::uint8_t> replay_header(const ContentFingerprint& content, const std::string& game_version);

// The step count field's bytes, to be written at replay_step_count_offset.
std::array<std::uint8_t, 8> replay_step_count(std::uint64_t steps);

// Appends one step that took `records` (1 to max_records_per_step); `previous` is the step that
// took records before it, if any.
void append_replay_step(std::vector<std::uint8_t>& out, std::optional<std::uint64_t> previous,
                        std::uint64_t step, std::span<const InputEvent> records);

// A replay of `steps` (in increasing order, each within the limits) that took `step_count` steps,
// as a recording would hold it.
Replay replay_of(std::span<const ReplayStep> steps, std::uint64_t step_count,
                 ContentFingerprint content = {});

// Reads a whole replay file, checking every step. The error says where the file is wrong (the
// step and the byte) and what is wrong, without the file's name. A file cut off inside its last
// step gives the replay up to the step before, with `warning` saying so.
std::expected<Replay, std::string> read_replay(std::span<const std::uint8_t> bytes, ReplayLimits limits = {});

// The steps that took records, one at a time, decoded from a replay that read_replay checked.
class ReplayStepReader {
  public:
    explicit ReplayStepReader(std::span<const std::uint8_t> steps) : left_(steps) {}

    // The next step that took records, its records into `records`; nothing after the last.
    std::optional<std::uint64_t> next(std::vector<InputEvent>& records);

  private:
    std::span<const std::uint8_t> left_;
    std::optional<std::uint64_t> previous_;
};

// Every step of `replay` that took records, decoded at once (for tests and tools).
std::vector<ReplayStep> replay_steps(const Replay& replay);

// Text from a file made safe to show: printable ASCII kept, anything else as '?', at most
// `max_length` characters.
std::string printable_text(const std::string& text, std::size_t max_length = 64);

// Why `replay` cannot be played by a game with `content`, or nothing when it can.
std::expected<void, std::string> check_content(const Replay& replay, const ContentFingerprint& content);

} // namespace druvel::game
