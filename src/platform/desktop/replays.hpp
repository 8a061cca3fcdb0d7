// Replays on the desktop: recording the run to a file as it is played, reading a recorded run
// (from the command line, or dropped on the window), and checking one without a window.
#pragma once

#include "base/files.hpp"
#include "game/replay_file.hpp"
#include "platform/desktop/command_line.hpp"
#include "platform/sdl/step_input.hpp"

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace druvel::platform {

// Writes each step that took records through to the file as it is taken, and the number of steps
// taken after every step, so that the file is a complete replay of the run up to its last step
// however the game ends. A write that fails (a full disk), or a run that reaches a replay's
// limits, stops the recording with a notice for the player; the game plays on.
class Recording final : public StepRecorder {
  public:
    // Makes the file (a new one: a file that exists is never written over) and writes its header,
    // or says why it cannot. An empty name makes a new file named by the date and time in the
    // game's data folder.
    static std::expected<std::unique_ptr<Recording>, std::string> start(const std::string& name,
                                                                        game::ReplayLimits limits = {});

    void step_taken(std::uint64_t step, std::span<const game::InputEvent> records) override;

    const std::string& name() const { return name_; }
    // Why the recording stopped, once it has; empty while it goes on.
    const std::string& stopped() const { return stopped_; }

  private:
    Recording(base::WrittenFile file, std::string name, std::uint64_t end, game::ReplayLimits limits)
        : file_(std::move(file)), name_(std::move(name)), end_(end), limits_(limits)
    {
    }
    void stop(const std::string& why);

    base::WrittenFile file_;
    std::string name_;
    std::uint64_t end_; // the file's length
    game::ReplayLimits limits_;
    std::optional<std::uint64_t> last_recorded_; // the last step that took records
    std::string stopped_;
    std::vector<std::uint8_t> entry_;
};

// The replay in file `name`, made for this game's content; or a message that names the file and
// says what is wrong with it. A replay whose last step was cut off comes with a warning that
// names the file.
std::expected<game::Replay, std::string> load_replay(const std::string& name, game::ReplayLimits limits = {});

// --check: runs the replay of `options` at once, prints where it ends on standard output and,
// with a last frame asked for, draws that frame offscreen into its PNG file, which must be a new
// file. Any failure is fatal.
[[noreturn]] void check_replay(const PlayOptions& options);

} // namespace druvel::platform
