#include "platform/desktop/run.hpp"

#include "base/console.hpp"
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
#include <cstdio>
#include <cstdlib>
#include <expected>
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

// What the player must know and would not see in the log: shown in the window's title. A lasting
// notice (the recording stopped) stays; a passing one (a dropped file refused) goes after a while.
struct TitleNotice {
    std::string lasting;
    std::string passing;
    Clock::time_point passing_until{};
};

void show_title(SDL_Window* window, const TitleNotice& notice)
{
    std::string title = "Druvel";
    for (const std::string* text : {&notice.lasting, &notice.passing})
        if (!text->empty()) title += " - " + *text;
    SDL_SetWindowTitle(window, title.c_str());
}

void show_passing(SDL_Window* window, TitleNotice& notice, std::string text)
{
    constexpr auto shown_for = std::chrono::seconds(10);
    notice.passing = std::move(text);
    notice.passing_until = Clock::now() + shown_for;
    show_title(window, notice);
}

// The desktop's own state beside the frame loop: the recording, a dropped replay being read, and
// the notices in the title.
struct DesktopState {
    Recording* recording = nullptr; // owned by the frame loop's step input until the process ends
    bool recording_stop_shown = false;
    std::optional<std::future<std::expected<game::Replay, std::string>>> dropped; // being read
    TitleNotice notice;
};

// A replay dropped on the window is read on a thread of its own, so that a large file never holds
// the window up; once read, it plays from the start of a run, whatever the player was doing. One
// that cannot be played is reported, and the game goes on as it was.
template <class Loop> void take_dropped_replay(Loop& loop, DesktopState& desktop, char* file)
{
    const std::string name = file;
    SDL_free(file);
    std::string refused;
    if (loop.steps.recording()) {
        refused = "The run is being recorded: replay \"" + name + "\" is not played";
    } else if (desktop.dropped) {
        refused = "Another replay is still being read: replay \"" + name + "\" is not played";
    } else {
        try {
            desktop.dropped = std::async(std::launch::async, [name] { return load_replay(name); });
            return;
        } catch (const std::system_error& error) {
            refused = "Replay \"" + name + "\" could not be read: " + error.what();
        }
    }
    native_log().error("{}", refused);
    show_passing(loop.window.sdl.handle, desktop.notice, refused);
}

// Plays a dropped replay once it has been read, and keeps the title's notices up to date.
template <class Loop> void follow_desktop(Loop& loop, DesktopState& desktop)
{
    using namespace std::chrono_literals;
    if (desktop.dropped && desktop.dropped->wait_for(0s) == std::future_status::ready) {
        auto replay = desktop.dropped->get();
        desktop.dropped.reset();
        if (replay) {
            native_log().info("Playing a dropped replay: {} steps", replay->step_count);
            if (!replay->warning.empty()) {
                native_log().warn("{}", replay->warning);
                show_passing(loop.window.sdl.handle, desktop.notice, replay->warning);
            }
            play_from_start(loop, std::move(*replay));
        } else {
            native_log().error("{}", replay.error());
            show_passing(loop.window.sdl.handle, desktop.notice, replay.error());
        }
    }
    if (desktop.recording != nullptr && !desktop.recording_stop_shown &&
        !desktop.recording->stopped().empty()) {
        desktop.recording_stop_shown = true;
        desktop.notice.lasting = "recording stopped: " + desktop.recording->stopped();
        show_title(loop.window.sdl.handle, desktop.notice);
    }
    if (!desktop.notice.passing.empty() && Clock::now() >= desktop.notice.passing_until) {
        desktop.notice.passing.clear();
        show_title(loop.window.sdl.handle, desktop.notice);
    }
}

template <class Loop>
void handle_event(Loop& loop, DesktopState& desktop, const SDL_Event& event, bool& exit_requested)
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
        take_dropped_replay(loop, desktop, event.drop.file);
        return;
    }
    if (toggles_fullscreen(event)) toggle_fullscreen(loop.window.sdl.handle, loop.window.fullscreen);
    if (std::optional<game::InputEvent> record = input_record(event, loop.window))
        loop.new_input.push_back(*record);
}

// Takes every waiting event; once a close request has been among them, ends the process.
template <class Loop> void take_waiting_events(Loop& loop, DesktopState& desktop, bool& exit_requested)
{
    SDL_Event event;
    while (SDL_PollEvent(&event))
        handle_event(loop, desktop, event, exit_requested);
    if (exit_requested) base::end_after_close();
    follow_desktop(loop, desktop);
}

// The event loop never waits: each iteration takes every waiting event, then draws one frame.
template <class Loop> [[noreturn]] void run_event_loop(Loop& loop, DesktopState& desktop)
{
    bool exit_requested = false;
    for (;;) {
        take_waiting_events(loop, desktop, exit_requested);
        run_frame(loop, Clock::now());
    }
}

// Frames in step with the display: each iteration takes every waiting event, then draws a frame,
// or sleeps until the next frame time or the next event, whichever comes first. A close request
// ends every sleep (SIGINT and SIGTERM end the process from elsewhere anyway, and so does the
// close watch on X11 while frames are drawn); a sleep that no event ends is shorter than a
// millisecond.
template <class Loop>
[[noreturn]] void run_paced_event_loop(Loop& loop, DesktopState& desktop, FramePacer pacer)
{
    bool exit_requested = false;
    for (;;) {
        take_waiting_events(loop, desktop, exit_requested);
        const WindowSight sight{.hidden = shows_nothing(loop.window.sdl),
                                .focused = has_focus(loop.window.sdl)};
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
                handle_event(loop, desktop, event, exit_requested);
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
    // Before any library starts a thread, none of which may run below the game's priority
    // (docs/workarounds.md).
    keep_threads_at_the_game_priority();
    end_process_on_interrupt();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");

    // On X11 the context is made through GLX, which closes as reliably as EGL and draws faster;
    // SDL_VIDEO_X11_FORCE_EGL=1 still chooses EGL.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "0");
    name_the_window_class();

    // Before the window opens: a replay that cannot be played or a recording that cannot be made
    // ends the game with the reason.
    std::optional<game::Replay> replay;
    if (!options.replay.empty()) replay = base::value_or_fatal(load_replay(options.replay));
    std::unique_ptr<Recording> recording;
    if (options.record) {
        recording = base::value_or_fatal(Recording::start(*options.record));
        // Said where the player looks when starting the game from a terminal, and in the log.
        if (options.record->empty()) base::write_to(stdout, "Recording to " + recording->name() + "\n");
        native_log().info("Recording to \"{}\"", recording->name());
    }

    // Decoding the sounds and sprites needs no window: it runs while the window and its context
    // come up.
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
    // Kept until the process ends, which it does without destructors.
    DesktopState desktop;
    desktop.recording = recording.release();
    if (replay) {
        if (!replay->warning.empty()) {
            native_log().warn("{}", replay->warning);
            show_passing(loop.window.sdl.handle, desktop.notice, replay->warning);
        }
        loop.steps.play(std::move(*replay));
    }
    loop.steps.record_to(desktop.recording);
    if (options.vsync)
        run_paced_event_loop(loop, desktop, start_pacing_with_display(loop.window, loop.last_frame));
    run_event_loop(loop, desktop);
}

} // namespace druvel::platform
