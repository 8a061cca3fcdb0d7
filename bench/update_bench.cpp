// The cost of one fixed update step of the world: the player walking back and forth across the
// Blue room's floor, with the walking loop playing, dust being puffed and about eight motes alive,
// and the floor collision resolved every step.
#include "game/builtin_rooms.hpp"
#include "game/game.hpp"
#include "game/update.hpp"
#include "mixer/mixer.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace {

using namespace druvel;

game::Game walking_world()
{
    game::Game world;
    world.rooms = game::builtin_rooms();
    world.mixer = std::make_shared<mixer::Mixer>();
    const mixer::Sound sound(std::vector<std::int16_t>(64, 100));
    world.move_sound = world.jump_sound = world.land_sound = world.stop_sound = world.enter_sound = sound;
    world.music_voice = world.mixer->play(sound, 0.5f, true);
    world.player.pos = {6.0f, 1.5f};
    world.player.air_time = 0.0f; // standing, with no jump pending
    world.jump_time = 1.0f;
    return world;
}

void BM_UpdateWalking(benchmark::State& state)
{
    game::Game world = walking_world();
    // Turn every half second, so that the player stays well away from the walls.
    const std::array<game::InputEvent, 2> go_right{game::KeyUp{game::Key::A}, game::KeyDown{game::Key::D}};
    const std::array<game::InputEvent, 2> go_left{game::KeyUp{game::Key::D}, game::KeyDown{game::Key::A}};
    int step = 0;
    for (auto _ : state) {
        std::span<const game::InputEvent> input;
        if (step % 30 == 0) input = (step / 30) % 2 == 0 ? std::span(go_right) : std::span(go_left);
        game::update(world, input);
        benchmark::DoNotOptimize(world.player.pos);
        ++step;
    }
    state.counters["particles"] = static_cast<double>(world.particles.size());
    state.counters["voices"] = static_cast<double>(world.mixer->voice_count());
}
BENCHMARK(BM_UpdateWalking);

} // namespace
