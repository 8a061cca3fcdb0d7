// The cost of the game's work on the real OpenGL ES driver: building the whole game, and one
// frame of play (one update step, drawing, presenting, waiting for the GPU to finish, and the
// deletion sweep), in a plain frame and during the zoom into a block. Headless by default; with
// SDL_VIDEODRIVER=x11 it draws into a real window, so a frame's time gives the frame rate.
//
//     build/release/bench/frame_bench
//     SDL_VIDEODRIVER=x11 DISPLAY=:1 build/release/bench/frame_bench
#include "base/window_size.hpp"
#include "game/new_game.hpp"
#include "game/render.hpp"
#include "game/update.hpp"
#include "gl/gl_context.hpp"
#include "platform/sdl/window.hpp"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

namespace druvel {
namespace {

// One offscreen window and context for the whole run.
platform::Window& offscreen_window()
{
    static platform::Window window = [] {
        // Headless unless SDL_VIDEODRIVER names another driver (a hint gives way to the variable).
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) std::abort();
        return platform::create_window("Druvel", base::window_size, base::window_size);
    }();
    return window;
}

// Reading a pixel back waits until everything drawn so far is done.
void wait_for_gpu(const gl::GlContext& gl)
{
    std::uint8_t pixel[4];
    gl.functions->glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    benchmark::DoNotOptimize(pixel);
}

void BM_BuildGame(benchmark::State& state)
{
    offscreen_window();
    gl::GlContext gl{platform::load_gl()};
    for (auto _ : state) {
        game::Game game = game::new_game(gl, std::make_shared<mixer::Mixer>());
        wait_for_gpu(gl);
        benchmark::DoNotOptimize(game);
    }
    gl.collect_garbage();
}
BENCHMARK(BM_BuildGame)->Unit(benchmark::kMillisecond);

void run_frames(benchmark::State& state, bool entering)
{
    offscreen_window();
    gl::GlContext gl{platform::load_gl()};
    game::Game game = game::new_game(gl, std::make_shared<mixer::Mixer>());
    for (auto _ : state) {
        if (entering) {
            // Halfway into the Green block, with the player and a little dust about.
            game.entry.side = game::Side::Left;
            game.entry.room = game::TileKind::Green;
            game.entry.cell = {13, 1};
            game.entry.time = 0.25f;
        }
        game::update(game, {});
        game::render(game, gl);
        platform::present(offscreen_window());
        wait_for_gpu(gl);
        gl.collect_garbage();
    }
}

void BM_PlainFrame(benchmark::State& state)
{
    run_frames(state, false);
}
BENCHMARK(BM_PlainFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_EntryFrame(benchmark::State& state)
{
    run_frames(state, true);
}
BENCHMARK(BM_EntryFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
} // namespace druvel
