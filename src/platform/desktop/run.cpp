#include "platform/desktop/run.hpp"

#include "base/fatal.hpp"
#include "base/process_end.hpp"
#include "game/new_game.hpp"
#include "game/render.hpp"
#include "game/replay_run.hpp"
#include "game/update.hpp"
#include "gl/gl_context.hpp"
#include "mixer/mixer.hpp"
#include "platform/desktop/close_watch.hpp"
#include "platform/desktop/interrupt.hpp"
#include "platform/desktop/priority_floor.hpp"
#include "platform/desktop/replays.hpp"
#include "platform/sdl/audio/audio_output.hpp"
#include "platform/sdl/frame_loop.hpp"
#include "platform/sdl/frame_pacing.hpp"
#include "platform/sdl/fullscreen.hpp"
#include "platform/sdl/input_records.hpp"
#include "platform/sdl/logging.hpp"
#include "platform/sdl/pads.hpp"
#include "platform/sdl/screen.hpp"
#include "platform/sdl/window.hpp"

#include <SDL.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <variant>

namespace druvel::platform {

namespace {

std::future<game::GameContent> start_loading_content()
{
    try {
        return std::async(std::launch::async, game::load_content);
    } catch (const std::system_error& error) {
        base::fatal(std::string("could not start the thread that loads the game's content: ") + error.what());
    }
}

// On X11 and Wayland the window's class (app id) is the application id, which names the desktop
// entry: desktops find the running window's entry and icon through it. SDL reads it from the
// environment when video starts; a class set by the player's environment stays.
void name_the_window_class()
{
#ifndef _WIN32
    setenv("SDL_VIDEO_X11_WMCLASS", DRUVEL_APP_ID, 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", DRUVEL_APP_ID, 0);
#endif
}

// A replay dropped on the window plays from the start of a run, whatever the player was doing.
// One that cannot be played is reported in the log, and the game goes on as it was.
template <class Loop> void play_dropped_replay(Loop& loop, char* file)
{
    const std::string name = file;
    SDL_free(file);
    if (loop.steps.recording()) {
        native_log().warn("The run is being recorded: replay \"{}\" is not played", name);
        return;
    }
    auto replay = load_replay(name);
    if (!replay) {
        native_log().error("{}", replay.error());
        return;
    }
    native_log().info("Playing replay \"{}\": {} steps", name, replay->step_count);
    play_from_start(loop, std::move(*replay));
}

template <class Loop> void handle_event(Loop& loop, const SDL_Event& event, bool& exit_requested)
{
    if (event.type == SDL_QUIT) {
        exit_requested = true;
        return;
    }
    if (event.type == SDL_WINDOWEVENT) {
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            exit_requested = true;
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            const DrawableSize size = drawable_size(loop.window.sdl);
            native_log().info("Resize to {}x{}", size.width, size.height);
            loop.window.drawable = size;
            keep_own_size(loop.window);
            break;
        }
        default:
            break;
        }
        return;
    }
    if (event.type == SDL_DROPFILE) {
        play_dropped_replay(loop, event.drop.file);
        return;
    }
    if (toggles_fullscreen(event)) toggle_fullscreen(loop.window.sdl.handle, loop.window.fullscreen);
    if (std::optional<game::InputEvent> record = input_record(event, loop.window))
        loop.new_input.push_back(*record);
}

// Takes every waiting event; once a close request has been among them, ends the process.
template <class Loop> void take_waiting_events(Loop& loop, bool& exit_requested)
{
    SDL_Event event;
    while (SDL_PollEvent(&event))
        handle_event(loop, event, exit_requested);
    if (exit_requested) base::end_after_close();
}

// The event loop never waits: each iteration takes every waiting event, then draws one frame.
template <class Loop> [[noreturn]] void run_event_loop(Loop& loop)
{
    bool exit_requested = false;
    for (;;) {
        take_waiting_events(loop, exit_requested);
        run_frame(loop, Clock::now());
    }
}

// Frames in step with the display: each iteration takes every waiting event, then draws a frame,
// or sleeps until the next frame time or the next event, whichever comes first. A close request
// ends every sleep (SIGINT and SIGTERM end the process from elsewhere anyway, and so does the
// close watch on X11 while frames are drawn); a sleep that no event ends is shorter than a
// millisecond.
template <class Loop> [[noreturn]] void run_paced_event_loop(Loop& loop, FramePacer pacer)
{
    bool exit_requested = false;
    for (;;) {
        take_waiting_events(loop, exit_requested);
        const WindowSight sight{.hidden = shows_nothing(loop.window.sdl), .focused = has_focus(loop.window.sdl)};
        rest_close_watch(sight.hidden);
        const PacedStep step = next_step(pacer, sight, Clock::now());
        if (std::holds_alternative<DrawFrame>(step)) {
            const Clock::time_point started = Clock::now();
            run_frame(loop, started);
            if (frame_shown(pacer, started, Clock::now()) == PacingChange::GameWaits) {
                native_log().info("Frames come faster than the display's {} Hz although the driver accepted "
                                  "vertical sync: the game waits for each frame time itself",
                                  std::chrono::seconds(1) / pacer.period);
            }
        } else if (const auto* wait = std::get_if<WaitForEvent>(&step)) {
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, static_cast<int>(wait->timeout.count())) != 0)
                handle_event(loop, event, exit_requested);
        } else {
            std::this_thread::sleep_until(std::get<SleepUntil>(step).until);
        }
    }
}

// Asks the driver to wait for the display; where it will not, the game waits itself.
FramePacer start_pacing_with_display(const Window& window, Clock::time_point now)
{
    const int refresh_hz = refresh_rate_hz(window.sdl);
    const Clock::duration period = refresh_period(refresh_hz);
    const std::optional<int> interval = ask_for_vertical_sync(SDL_GL_SetSwapInterval);
    const auto hz = std::chrono::seconds(1) / period;
    if (interval) {
        native_log().info("The driver accepted vertical sync (swap interval {}, a display of {} Hz)",
                          *interval, hz);
    } else {
        native_log().info("The driver accepts no vertical sync ({}): the game waits for each frame time of "
                          "{} Hz itself",
                          sdl_error(), hz);
    }
    return start_pacing(interval, period, now);
}

} // namespace

void run(std::string_view title, std::uint32_t width, std::uint32_t height, const PlayOptions& options)
{
    init_logging();
    // Before any library starts a thread: none of them may run below the game's priority, or the
    // process would wait for it at the end.
    keep_threads_at_the_game_priority();
    end_process_on_interrupt();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");

    // On X11 the ES context is made through GLX: measured on Mesa, closing is as reliable as
    // through EGL and frames come faster (SDL_VIDEO_X11_FORCE_EGL=1 in the environment still
    // chooses EGL).
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "0");
    name_the_window_class();

    // Decoding the sounds and sprites needs no window: it runs while the window and its context
    // come up, which takes most of start-up.
    // Before the window opens: a replay that cannot be played or a recording that cannot be made
    // ends the game with the reason.
    std::optional<game::Replay> replay;
    if (!options.replay.empty()) replay = base::value_or_fatal(load_replay(options.replay));
    std::unique_ptr<Recording> recording;
    if (!options.record.empty()) recording = base::value_or_fatal(Recording::start(options.record));

    std::future<game::GameContent> content = start_loading_content();
    start_video();
    start_pads();

    Window window = create_window(title, width, height);
    watch_for_close(window.sdl);
    gl::GlContext gl{load_gl()};

    // The audio device opens while the game is being built; until the music starts it plays
    // silence.
    auto mixer = std::make_shared<mixer::Mixer>();
    start_audio_thread(mixer);
    game::Game game = game::new_game(gl, std::move(mixer),
                                     base::get_or_fatal(content, "could not load the game's content"));

    // The clock starts after the game is built, so the time spent building never reaches the
    // first frame.
    FrameLoop<Window, game::Game, gl::GlContext> loop{
        .window = window, .last_frame = Clock::now(), .game = std::move(game), .gl = std::move(gl)};
    if (replay) loop.steps.play(std::move(*replay));
    // Kept until the process ends, which it does without destructors.
    loop.steps.record_to(recording.release());
    if (options.vsync)
        run_paced_event_loop(loop, start_pacing_with_display(loop.window, loop.last_frame));
    run_event_loop(loop);
}

} // namespace druvel::platform
