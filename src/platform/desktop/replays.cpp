/*
 * Records a run into a file while it is played, reads such files back, and checks a replay without
 * showing a window. Recording::start creates the file and writes its header; after that step_taken
 * appends the steps that have input and updates the step count in the header's place for it, until
 * the first problem stops the recording for good. load_replay reads a file within given limits,
 * and check_replay runs the result, either on a simulation alone or, when a picture is wanted,
 * through run_and_draw, then ends the process.
 */
#include "platform/desktop/replays.hpp"

#include "base/console.hpp"
#include "base/fatal.hpp"
#include "base/process_end.hpp"
#include "base/window_size.hpp"
#include "game/new_game.hpp"
#include "game/replay_run.hpp"
#include "gl/gl_context.hpp"
#include "graphics/png_image.hpp"
#include "mixer/mixer.hpp"
#include "platform/sdl/data_folder.hpp"
#include "platform/sdl/logging.hpp"
#include "platform/sdl/screen.hpp"
#include "platform/sdl/window.hpp"

#include <SDL.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

namespace druvel::platform {

namespace {

std::string replay_named(const std::string& name)
{
    return "replay \"" + name + "\"";
}

// The window's frame as an image, rows top first.
graphics::RgbaImage read_frame(gl::GlContext& gl, std::uint32_t size)
{
    graphics::RgbaImage frame{size, size, std::vector<std::uint8_t>(std::size_t{size} * size * 4)};
    const gl::GlFunctions& f = *gl.functions;
    // Rows must lie in the buffer without padding, whatever alignment was set before: with an
    // alignment of 8, an odd width would add 4 bytes to each row and overrun the buffer.
    f.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    f.glReadPixels(0, 0, static_cast<GLsizei>(size), static_cast<GLsizei>(size), GL_RGBA, GL_UNSIGNED_BYTE,
                   frame.pixels.data());
    // GL's rows go bottom first.
    const std::size_t row = std::size_t{size} * 4;
    // Rows are swapped in pairs from the outside in: with 4 rows, 0 with 3 and 1 with 2, then top
    // is 2 and bottom 1 and the loop ends. With an odd number the middle row stays in place.
    for (std::size_t top = 0, bottom = size - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(frame.pixels.begin() + static_cast<std::ptrdiff_t>(top * row),
                         frame.pixels.begin() + static_cast<std::ptrdiff_t>((top + 1) * row),
                         frame.pixels.begin() + static_cast<std::ptrdiff_t>(bottom * row));
    return frame;
}

// Runs the replay on a game built as at start-up, in a window SDL's offscreen driver never shows,
// draws the last frame as the game's window would show it, and writes it into `picture`.
game::RunEnd run_and_draw(game::Replay replay, const std::string& picture)
{
    // SDL picks its video driver when video starts, so the hint has to be set before start_video.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    start_video();
    Window window = create_window("Druvel", base::window_size, base::window_size);
    gl::GlContext gl{load_gl()};
    // The game is declared after the window and the GL context, so it is destroyed before them.
    game::Game game = game::new_game(gl, std::make_shared<mixer::Mixer>(), game::load_content());
    const game::RunEnd end = game::run_replay(game, std::move(replay));
    draw_frame(window, game, gl);
    const auto encoded = graphics::encode_png(read_frame(gl, base::window_size));
    if (!encoded) base::fatal("could not encode the last frame: " + encoded.error());
    // check_replay looked at this name before the run, which may have been a while ago, so the
    // write can still fail and is checked by itself.
    if (auto written = base::write_new_file(picture, *encoded); !written)
        base::fatal("could not write the last frame to \"" + picture + "\": " + written.error());
    return end;
}

// A new file in the game's data folder, named by the date and time:
// replays/2026-12-18_09-30-12.druvel-replay.
std::expected<std::string, std::string> new_replay_name()
{
    const auto folder = data_subfolder("replays");
    if (!folder) return std::unexpected(folder.error());
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    // The stamp takes 19 characters and a closing zero, which fits in the 32.
    std::array<char, 32> stamp{};
    std::strftime(stamp.data(), stamp.size(), "%Y-%m-%d_%H-%M-%S", &local);
    // Runs started within the same second share a stamp. The first try uses it bare, later ones
    // add "-2" up to "-100". The name is only found free here, not reserved: Recording::start
    // creates the file.
    for (int try_number = 1; try_number <= 100; ++try_number) {
        const std::string name = *folder + stamp.data() +
                                 (try_number > 1 ? "-" + std::to_string(try_number) : "") + ".druvel-replay";
        if (base::check_new(name)) return name;
    }
    return std::unexpected("every name for a replay of " + std::string(stamp.data()) + " is taken in " +
                           *folder);
}

} // namespace

std::expected<std::unique_ptr<Recording>, std::string> Recording::start(const std::string& asked,
                                                                        game::ReplayLimits limits)
{
    std::string name = asked;
    if (name.empty()) {
        auto made = new_replay_name();
        if (!made) return std::unexpected("could not record the run: " + made.error());
        name = std::move(*made);
    }
    auto file = base::WrittenFile::create_new(name);
    if (!file) {
        std::string why = "could not record to \"" + name + "\": " + file.error();
        // The advice to pick another name is added only when the name itself is refused, not when
        // creating the file failed for some other reason.
        if (!base::check_new(name))
            why += "; name a new file, or give --record no name to record into the game's data folder";
        return std::unexpected(why);
    }
    const std::vector<std::uint8_t> header = game::replay_header(game::content_fingerprint(), DRUVEL_VERSION);
    if (auto written = file->write_at(0, header); !written)
        return std::unexpected("could not record to \"" + name + "\": " + written.error());
    // The header's size goes along because the first entry is written right behind the header.
    return std::unique_ptr<Recording>(
        new Recording(std::move(*file), std::move(name), header.size(), limits));
}

void Recording::step_taken(std::uint64_t step, std::span<const game::InputEvent> records)
{
    // stopped_ is both the reason and the flag: once it is set, the file is left as it is for the
    // rest of the run.
    if (!stopped_.empty()) return;
    // The replay's limits hold for what is recorded too: the file stays one the game can read.
    if (step >= limits_.steps)
        return stop("the run is longer than the day of play a replay can hold");
    if (!records.empty()) {
        entry_.clear();
        game::append_replay_step(entry_, last_recorded_, step, records);
        // An entry that fills the file exactly to the limit is still written: with 100 bytes used
        // and a limit of 120, one of 20 bytes fits and one of 21 stops the recording.
        if (end_ + entry_.size() > limits_.bytes)
            return stop("the replay has reached the " + std::to_string(limits_.bytes) +
                        " bytes a replay can be");
        if (auto written = file_.write_at(end_, entry_); !written) {
            // A step cut in half would be left out when the file is read: it goes now.
            if (!file_.cut_at(end_))
                return stop(written.error() + "; the half-written step could not be cut off");
            return stop(written.error());
        }
        // Both values move only after a complete write, so end_ is the place to cut back to when a
        // write fails, and last_recorded_ names the step of the last entry in the file.
        end_ += entry_.size();
        last_recorded_ = step;
    }
    // The count is written for steps without input too, or the replay would end at its last input.
    // It follows the entry, so it does not count a step whose entry failed to be written.
    if (auto written = file_.write_at(game::replay_step_count_offset, game::replay_step_count(step + 1));
        !written)
        stop(written.error());
}

// The reason must not be empty, since step_taken tells a stopped recording by it. As later steps
// return early, the error is not logged again for each of them.
void Recording::stop(const std::string& why)
{
    stopped_ = why;
    native_log().error(
        "Recording to \"{}\" stopped: {}. The game plays on; the replay holds the run until here", name_,
        why);
}

std::expected<game::Replay, std::string> load_replay(const std::string& name, game::ReplayLimits limits)
{
    const auto bytes = base::read_file(name, limits.bytes);
    if (!bytes) return std::unexpected("could not read " + replay_named(name) + ": " + bytes.error());
    auto replay = replay_from(*bytes, name, limits);
    // A warning does not make loading fail: the replay is returned with it, now naming the file,
    // and the caller decides how to show it.
    if (replay && !replay->warning.empty()) replay->warning = replay_named(name) + ": " + replay->warning;
    return replay;
}

void check_replay(const PlayOptions& options)
{
    // Before anything runs: a picture that would replace a file is refused.
    if (!options.last_frame.empty()) {
        if (auto free = base::check_new(options.last_frame); !free)
            base::fatal("will not write the last frame to \"" + options.last_frame + "\": " + free.error() +
                        "; name a new file");
    }
    auto replay = load_replay(options.replay);
    if (!replay) base::fatal(replay.error());
    // The warning goes to stderr so that stdout carries only the result of the run.
    if (!replay->warning.empty()) base::write_to(stderr, "warning: " + replay->warning + "\n");
    game::RunEnd end;
    if (options.last_frame.empty()) {
        game::Game game = game::simulation_game();
        end = game::run_replay(game, std::move(*replay));
    } else {
        end = run_and_draw(std::move(*replay), options.last_frame);
    }
    base::write_to(stdout, game::run_end_text(end));
    // Flushed here so that the result does not depend on end_process_now emptying stdio's buffers.
    std::fflush(stdout);
    base::end_process_now(EXIT_SUCCESS);
}

} // namespace druvel::platform
