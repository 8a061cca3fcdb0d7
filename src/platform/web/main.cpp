// The game in a browser page. Loading builds everything (the canvas's WebGL context, the decoded
// sounds and sprites, the first room) and then waits: the page's cover asks for a click or a key,
// and that first input starts the game through druvel_start(). Browsers let sound start only within
// the player's input: the page opens its audio context there, and the audio device opened on start
// plays through it (SDL takes the context it finds). The game's clock starts with it, as on the
// desktop, where the music starts with the first frame. The input may come before loading has ended
// (the page can call the program as soon as its runtime is up, before main() runs): the start is
// then remembered, and loading ends by starting.
//
// The browser calls the frame once per animation frame (usually the display's refresh rate); each
// frame takes the waiting events, then runs the same fixed-step frame as the desktop.
#include "base/window_size.hpp"
#include "game/new_game.hpp"
#include "game/render.hpp"
#include "game/update.hpp"
#include "gl/gl_context.hpp"
#include "mixer/mixer.hpp"
#include "platform/sdl/audio/audio_output.hpp"
#include "platform/sdl/frame_loop.hpp"
#include "platform/sdl/input_records.hpp"
#include "platform/sdl/logging.hpp"
#include "platform/sdl/pads.hpp"
#include "platform/sdl/screen.hpp"
#include "platform/sdl/window.hpp"

#include <SDL.h>
#include <emscripten/emscripten.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

namespace druvel::platform {
namespace {

using Loop = FrameLoop<Window, game::Game, gl::GlContext>;

struct Page {
    Loop loop;
    std::shared_ptr<mixer::Mixer> mixer;
    bool started = false;
};

// Lives as long as the page.
std::optional<Page> page;
// The page asked to start before loading had ended.
bool start_wanted = false;
// A replay the page gave before the game had started: it plays from the start.
std::optional<game::Replay> replay_wanted;

// The keys the page's touch buttons stand for, by the button's number: Run left, Run right, Jump.
constexpr std::array<SDL_Keycode, 3> touch_keys{SDLK_a, SDLK_d, SDLK_w};

// What the player must know of the last replay the page gave: why it was refused, or what it
// plays without.
std::string replay_note;

// The memory a replay takes in the game beyond its size on disk: the game keeps the file's bytes
// and decodes each step as it plays, and a replay waiting for the start is held beside the one
// playing.
constexpr std::size_t replay_memory_reserve = std::size_t{1} << 20;

// Whether the program's fixed memory can take a replay of `size` bytes now (besides the page's
// copy, which it already holds): a failed allocation inside the game would stop the page.
bool room_for_replay(std::size_t size)
{
    if (size > std::numeric_limits<std::size_t>::max() - replay_memory_reserve) return false;
    // Through a volatile: the compiler may take a block that is freed unused for one that was
    // given, and leave out the asking.
    void* volatile room = std::malloc(size + replay_memory_reserve);
    const bool given = room != nullptr;
    std::free(room);
    return given;
}

void run_page_frame(void* arg)
{
    Loop& loop = *static_cast<Loop*>(arg);
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (std::optional<game::InputEvent> record = input_record(event, loop.window))
            loop.new_input.push_back(*record);
    }
    run_frame(loop, Clock::now());
}

void load()
{
    init_logging();
    start_video();
    start_pads();
    Window window = create_window("Druvel", base::window_size, base::window_size, WindowPlace::PageCanvas);
    gl::GlContext gl{load_gl()};
    auto mixer = std::make_shared<mixer::Mixer>();
    game::Game game = game::new_game(gl, mixer, game::load_content());
    page.emplace(Page{.loop = Loop{.window = window, .game = std::move(game), .gl = std::move(gl)},
                      .mixer = std::move(mixer)});
}

void start_game(Page& loaded)
{
    if (loaded.started) return;
    loaded.started = true;
    // The input that lifted the cover is not the game's. Dropping it drops the plugging events of
    // the controllers plugged in before the start too, so those are opened here.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    open_plugged_pads();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        start_audio(loaded.mixer, report_audio_failure);
    } else {
        report_audio_failure("no output device available");
    }
    loaded.loop.last_frame = Clock::now();
    if (replay_wanted) play_from_start(loaded.loop, *std::exchange(replay_wanted, std::nullopt));
    // 0 frames per second: the browser's animation frames drive the loop.
    emscripten_set_main_loop_arg(run_page_frame, &loaded.loop, 0, 0);
}

} // namespace
} // namespace druvel::platform

// Called by the page on the player's first input (a click or a key on the cover). Before loading
// has ended the call is remembered, and the game starts as loading ends. A second call does
// nothing.
extern "C" EMSCRIPTEN_KEEPALIVE void druvel_start()
{
    using namespace druvel::platform;
    if (page) {
        start_game(*page);
    } else {
        start_wanted = true;
    }
}

// Called by the page with a replay file dropped on it, or named by the page's address: the replay
// plays from the start of a run (once the game has started, if it has not yet). Returns 0 when it
// plays. One that cannot be played is refused, and the game goes on as it was. What the player must
// know (the refusal, or what is left out of a file cut off inside a step) druvel_replay_note()
// hands to the page: the call may come before main() has set the log up.
extern "C" EMSCRIPTEN_KEEPALIVE int druvel_play_replay(const std::uint8_t* bytes, std::size_t size,
                                                       const char* name)
{
    using namespace druvel::platform;
    if (!room_for_replay(size)) {
        replay_note = "replay \"" + std::string(name) +
                      "\" cannot be played: the page has not enough memory free for its " +
                      std::to_string(size) + " bytes";
        return 1;
    }
    auto replay = replay_from(std::span<const std::uint8_t>(bytes, size), name);
    if (!replay) {
        replay_note = replay.error();
        if (page) native_log().error("{}", replay_note);
        return 1;
    }
    replay_note = replay->warning.empty() ? "" : "replay \"" + std::string(name) + "\": " + replay->warning;
    if (page && !replay_note.empty()) native_log().warn("{}", replay_note);
    if (page && page->started) {
        play_from_start(page->loop, std::move(*replay));
    } else {
        replay_wanted = std::move(*replay);
    }
    return 0;
}

// What the page shows of the last replay it gave, as UTF-8: why it was refused, or what it plays
// without; "" when it plays whole. It names the file and may quote it: the page shows it as plain
// text.
extern "C" EMSCRIPTEN_KEEPALIVE const char* druvel_replay_note()
{
    return druvel::platform::replay_note.c_str();
}

// Called by the page as one of its touch buttons is held (down 1) or let go (0): Run left (0),
// Run right (1) or Jump (2). The button's key goes into SDL's event queue as the keyboard's own
// event would, and so reaches the game, a recording and the replays as that key does.
extern "C" EMSCRIPTEN_KEEPALIVE void druvel_touch(int button, int down)
{
    using namespace druvel::platform;
    if (!page || !page->started || button < 0 || static_cast<std::size_t>(button) >= touch_keys.size())
        return;
    const SDL_Keycode key = touch_keys[static_cast<std::size_t>(button)];
    SDL_Event event{};
    event.type = down != 0 ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.timestamp = SDL_GetTicks();
    event.key.windowID = SDL_GetWindowID(page->loop.window.sdl.handle);
    event.key.state = down != 0 ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    event.key.keysym.sym = key;
    SDL_PushEvent(&event);
}

int main()
{
    using namespace druvel::platform;
    load();
    if (start_wanted) start_game(*page);
    return 0;
}
