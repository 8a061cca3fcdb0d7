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
#include "platform/sdl/logging.hpp"
#include "platform/sdl/screen.hpp"
#include "platform/sdl/window.hpp"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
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
    f.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    f.glReadPixels(0, 0, static_cast<GLsizei>(size), static_cast<GLsizei>(size), GL_RGBA, GL_UNSIGNED_BYTE,
                   frame.pixels.data());
    // GL's rows go bottom first.
    const std::size_t row = std::size_t{size} * 4;
    for (std::size_t top = 0, bottom = size - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(frame.pixels.begin() + static_cast<std::ptrdiff_t>(top * row),
                         frame.pixels.begin() + static_cast<std::ptrdiff_t>((top + 1) * row),
                         frame.pixels.begin() + static_cast<std::ptrdiff_t>(bottom * row));
    return frame;
}

// Runs the replay on a game built as at start-up, in a window SDL's offscreen driver never shows,
// draws the last frame as the game's window would show it, and writes it into `picture`.
game::RunEnd run_and_draw(const game::Replay& replay, const std::string& picture)
{
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    start_video();
    Window window = create_window("Druvel", base::window_size, base::window_size);
    gl::GlContext gl{load_gl()};
    game::Game game = game::new_game(gl, std::make_shared<mixer::Mixer>(), game::load_content());
    const game::RunEnd end = game::run_replay(game, replay);
    draw_frame(window, game, gl);
    const auto encoded = graphics::encode_png(read_frame(gl, base::window_size));
    if (!encoded) base::fatal("could not encode the last frame: " + encoded.error());
    auto file = base::WrittenFile::create(picture);
    if (!file) base::fatal("could not write the last frame to \"" + picture + "\": " + file.error());
    if (auto written = file->write_at(0, *encoded); !written)
        base::fatal("could not write the last frame to \"" + picture + "\": " + written.error());
    return end;
}

} // namespace

std::expected<std::unique_ptr<Recording>, std::string> Recording::start(const std::string& name)
{
    auto file = base::WrittenFile::create(name);
    if (!file) return std::unexpected("could not record to \"" + name + "\": " + file.error());
    const std::vector<std::uint8_t> header = game::replay_header(game::content_fingerprint(), DRUVEL_VERSION);
    if (auto written = file->write_at(0, header); !written)
        return std::unexpected("could not record to \"" + name + "\": " + written.error());
    return std::unique_ptr<Recording>(new Recording(std::move(*file), name, header.size()));
}

void Recording::step_taken(std::uint64_t step, std::span<const game::InputEvent> records)
{
    if (stopped_) return;
    if (!records.empty()) {
        entry_.clear();
        game::append_replay_step(entry_, last_recorded_, step, records);
        if (auto written = file_.write_at(end_, entry_); !written) {
            // A step cut in half would spoil the whole file: it goes.
            if (!file_.cut_at(end_)) return stop(written.error() + "; the half-written step could not be cut off");
            return stop(written.error());
        }
        end_ += entry_.size();
        last_recorded_ = step;
    }
    if (auto written = file_.write_at(game::replay_step_count_offset, game::replay_step_count(step + 1)); !written)
        stop(written.error());
}

void Recording::stop(const std::string& why)
{
    stopped_ = true;
    native_log().warn("Recording to \"{}\" stopped: {}. The game plays on; the replay holds the run until here",
                      name_, why);
}

std::expected<game::Replay, std::string> load_replay(const std::string& name)
{
    const auto bytes = base::read_file(name, game::max_replay_bytes);
    if (!bytes) return std::unexpected("could not read " + replay_named(name) + ": " + bytes.error());
    return replay_from(*bytes, name);
}

void check_replay(const PlayOptions& options)
{
    auto replay = load_replay(options.replay);
    if (!replay) base::fatal(replay.error());
    game::RunEnd end;
    if (options.last_frame.empty()) {
        game::Game game = game::simulation_game();
        end = game::run_replay(game, *replay);
    } else {
        end = run_and_draw(*replay, options.last_frame);
    }
    base::write_to(stdout, game::run_end_text(end));
    std::fflush(stdout);
    base::end_process_now(EXIT_SUCCESS);
}

} // namespace druvel::platform
