// Building the sprite batches of frames on the processor: the per-frame batches (player, dust,
// speaker) and, for scale, the wall quads of a room image made at start-up.
#include "game_atlas.hpp"
#include "graphics/sprite_batch.hpp"
#include "graphics/texture_atlas.hpp"

#include <benchmark/benchmark.h>

namespace druvel::graphics {
namespace {

using test::dust_sheet;
using test::player_sheet;
using test::speaker_sheet;

// One frame's batches, made anew as the game does: the player, `range(0)` dust motes, the speaker.
void FrameBatches(benchmark::State& state)
{
    const SpriteSheet player = player_sheet();
    const SpriteSheet dust = dust_sheet();
    const SpriteSheet speaker = speaker_sheet();
    const auto motes = static_cast<std::uint32_t>(state.range(0));
    const Color dust_color{77.0f / 255.0f, 87.0f / 255.0f, 120.0f / 255.0f, 1.0f};
    for (auto _ : state) {
        SpriteBatch player_batch;
        push_frame(player, 4, 7.3f, 2.0f, white, player_batch);
        SpriteBatch dust_batch;
        for (std::uint32_t i = 0; i < motes; ++i)
            push_frame(dust, i % 3, 3.0f + 0.1f * static_cast<float>(i), 1.5f, dust_color, dust_batch);
        SpriteBatch speaker_batch;
        push_frame(speaker, 1, 8.0f, 645.0f, white, speaker_batch);
        benchmark::DoNotOptimize(player_batch.vertices.data());
        benchmark::DoNotOptimize(dust_batch.vertices.data());
        benchmark::DoNotOptimize(speaker_batch.vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * (motes + 2));
}
BENCHMARK(FrameBatches)->Arg(0)->Arg(10)->Arg(40);

// A room image's walls: four quarter quads for each of `range(0)` wall cells, with room for 3600
// vertices (600 quads) reserved as the room images do; a room of more than 150 wall cells grows
// the batch once.
void RoomWallBatch(benchmark::State& state)
{
    const Color wall{99.0f / 255.0f, 113.0f / 255.0f, 153.0f / 255.0f, 1.0f};
    for (auto _ : state) {
        SpriteBatch batch;
        batch.vertices.reserve(3600);
        for (std::int64_t cell = 0; cell < state.range(0); ++cell) {
            const auto x = static_cast<float>(cell % 15 * 15);
            const auto y = static_cast<float>(cell / 15 * 15);
            push_rect({x, y + 7, x + 8, y + 15}, {1, 1, 9, 9}, wall, batch);
            push_rect({x + 8, y + 7, x + 15, y + 15}, {9, 1, 16, 9}, wall, batch);
            push_rect({x, y, x + 8, y + 7}, {1, 9, 9, 16}, wall, batch);
            push_rect({x + 8, y, x + 15, y + 7}, {9, 9, 16, 16}, wall, batch);
        }
        benchmark::DoNotOptimize(batch.vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 4);
}
BENCHMARK(RoomWallBatch)->Arg(100)->Arg(150)->Arg(225);

} // namespace
} // namespace druvel::graphics
