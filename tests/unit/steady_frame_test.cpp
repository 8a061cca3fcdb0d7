// Steady play touches the heap nowhere in the game's own code: once the input lists, the dust and
// the mixer's voice table have their working size, a frame of the loop (its bookkeeping, the
// update steps and the drawing, through the recording GL table, whose own records are not
// counted) and the mixing passes between frames neither allocate nor free.
#include "allocation_counter.hpp"
#include "fake_gl.hpp"
#include "game/render.hpp"
#include "game/update.hpp"
#include "platform/native/frame_loop.hpp"
#include "test_world.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

namespace druvel {

namespace {

// The window's part of a frame: presenting, which here shows nothing.
struct StillWindow {};
void present(StillWindow&) {}

using game::Key;
using game::KeyDown;
using game::KeyUp;
using Loop = platform::FrameLoop<StillWindow, game::Game, gl::GlContext>;

// One second of play: run right and jump, run left, stop. Walking loops and stops its sound,
// raises dust, jumps and lands (a burst of dust and the landing sound).
std::vector<game::InputEvent> records_at(int frame)
{
    switch (frame % 60) {
    case 0:
        return {KeyDown{Key::D}};
    case 10:
        return {KeyDown{Key::W}};
    case 12:
        return {KeyUp{Key::W}};
    case 25:
        return {KeyUp{Key::D}, KeyDown{Key::A}};
    case 45:
        return {KeyUp{Key::A}};
    default:
        return {};
    }
}

TEST(SteadyFrame, PlayNeitherAllocatesNorFreesOnceWarm)
{
    test::FakeGl fake;
    gl::GlContext gl{fake.functions()};
    game::Game game = game::testing::make_test_world();
    game::testing::add_drawing(game, gl);
    game::testing::place_standing(game, game::TileKind::Blue, {5.0f, 2.0f});
    const std::shared_ptr<mixer::Mixer> mixer = game.mixer;

    const auto start = platform::Clock::now();
    Loop loop{.window = {}, .last_frame = start, .game = std::move(game), .gl = std::move(gl)};
    std::array<std::int16_t, 960> device_buffer{}; // what the audio thread mixes between frames

    test::AllocationCounter counter;
    const auto play = [&](int first_frame, int frames) {
        for (int frame = first_frame; frame < first_frame + frames; ++frame) {
            // Made outside the count: records come from the window system, not from the game.
            const std::vector<game::InputEvent> records = records_at(frame);
            counter.arm();
            loop.new_input.insert(loop.new_input.end(), records.begin(), records.end());
            run_frame(loop, start + std::chrono::microseconds(16667) * (frame + 1));
            device_buffer.fill(0);
            mixer->mix(device_buffer);
            counter.disarm();
        }
    };
    play(0, 120); // two seconds to reach the working sizes
    const std::size_t warm_allocations = counter.allocations();
    const std::size_t warm_releases = counter.releases();
    play(120, 600);

    EXPECT_GT(warm_allocations, 0u) << "the counter sees the game's first allocations";
    EXPECT_EQ(counter.allocations() - warm_allocations, 0u);
    EXPECT_EQ(counter.releases() - warm_releases, 0u);
    EXPECT_GT(loop.game.player.pos.x, 0.0f);
}

} // namespace

} // namespace druvel
