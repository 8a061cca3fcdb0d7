// Steady play touches the heap nowhere in the game's own code: once the input lists, the dust and
// the mixer's voice table have their working size, a frame of the loop (its bookkeeping, the
// update steps and the drawing, through the recording GL table, whose own records are not
// counted) and the mixing passes between frames neither allocate nor free.
#include "allocation_counter.hpp"
#include "fake_gl.hpp"
#include "game/render.hpp"
#include "game/update.hpp"
#include "platform/sdl/frame_loop.hpp"
#include "test_world.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

namespace druvel {

namespace {

// The window's part of a frame: the game drawn as into the window, and presenting, which here
// shows nothing.
struct StillWindow {};
void draw_frame(StillWindow&, game::Game& game, gl::GlContext& gl)
{
    game::render(game, gl);
}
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

    // What the counted frames did, seen after each frame's update and drawing and before its
    // mixing pass (a pass retires the short effects that ended in it), outside the count.
    struct Seen {
        game::Player last_player;
        game::TileKind last_room = game::TileKind::Blue;
        std::size_t last_motes = 0;
        float ran_right = 0.0f; // cells, summed over the frames that stayed in one room
        float ran_left = 0.0f;
        int frames_rising = 0;        // moving upwards, which only a jump does
        std::size_t motes_raised = 0; // the growth of the dust list, summed: motes emitted at least
        int frames_walking_loop = 0;  // the walking sound's loop was playing
        int frames_jump_sound = 0;    // a voice of the jump sound was playing
        int frames_land_sound = 0;
        int frames_stop_sound = 0;
        int frames_enter_sound = 0;
        int rooms_entered = 0;
    };
    Seen seen;
    const auto observe = [&](const game::Game& now) {
        if (now.current_room == seen.last_room) {
            const float moved = now.player.pos.x - seen.last_player.pos.x;
            seen.ran_right += std::max(moved, 0.0f);
            seen.ran_left += std::max(-moved, 0.0f);
        } else {
            ++seen.rooms_entered;
        }
        seen.last_player = now.player;
        seen.last_room = now.current_room;
        seen.frames_rising += now.player.vel.y > 0.0f;
        if (now.particles.size() > seen.last_motes)
            seen.motes_raised += now.particles.size() - seen.last_motes;
        seen.last_motes = now.particles.size();
        // A sound's handles are the game's own and one per voice that plays it.
        seen.frames_walking_loop += now.move_voice && now.move_sound.use_count() > 1;
        seen.frames_jump_sound += now.jump_sound.use_count() > 1;
        seen.frames_land_sound += now.land_sound.use_count() > 1;
        seen.frames_stop_sound += now.stop_sound.use_count() > 1;
        seen.frames_enter_sound += now.enter_sound.use_count() > 1;
    };

    test::AllocationCounter counter;
    const auto play = [&](int first_frame, int frames) {
        for (int frame = first_frame; frame < first_frame + frames; ++frame) {
            // Made outside the count: records come from the window system, not from the game.
            const std::vector<game::InputEvent> records = records_at(frame);
            counter.arm();
            loop.new_input.insert(loop.new_input.end(), records.begin(), records.end());
            run_frame(loop, start + std::chrono::microseconds(16667) * (frame + 1));
            counter.disarm();
            observe(loop.game);
            counter.arm();
            device_buffer.fill(0);
            mixer->mix(device_buffer);
            counter.disarm();
        }
    };
    play(0, 120); // two seconds to reach the working sizes
    const std::size_t warm_allocations = counter.allocations();
    const std::size_t warm_releases = counter.releases();
    seen = {.last_player = loop.game.player,
            .last_room = loop.game.current_room,
            .last_motes = loop.game.particles.size()};
    play(120, 600);

    EXPECT_GT(warm_allocations, 0u) << "the counter sees the game's first allocations";
    EXPECT_EQ(counter.allocations() - warm_allocations, 0u);
    EXPECT_EQ(counter.releases() - warm_releases, 0u);

    // The counted frames really played: the player ran both ways, jumped, raised dust, walked
    // into a block and entered its room, and every sound of play was started in them.
    EXPECT_GT(seen.ran_right, 10.0f);
    EXPECT_GT(seen.ran_left, 10.0f);
    EXPECT_GT(seen.frames_rising, 0) << "jumped";
    EXPECT_GT(seen.motes_raised, 100u) << "dust of walking and landing";
    EXPECT_GT(seen.rooms_entered, 0);
    EXPECT_GT(seen.frames_walking_loop, 0);
    EXPECT_GT(seen.frames_jump_sound, 0);
    EXPECT_GT(seen.frames_land_sound, 0);
    EXPECT_GT(seen.frames_stop_sound, 0);
    EXPECT_GT(seen.frames_enter_sound, 0);
}

} // namespace

} // namespace druvel
