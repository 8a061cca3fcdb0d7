/*
 * Advances the game by one step, folding the input into held keys, cursor position and a jump
 * timer before moving the player. Input and dust are handled on every step, while everything below
 * the entry check is skipped as long as an entry holds the player. A jump happens when two timers
 * are both short enough: jump_time since the last press and air_time since leaving the ground, so
 * a press may come slightly early or slightly late. The block test comes last because it reads the
 * position just stored.
 */
#include "game/update.hpp"

#include "base/overloaded.hpp"
#include "base/window_size.hpp"
#include "game/physics.hpp"
#include "game/rules.hpp"
#include "game/time_step.hpp"
#include "game/tuning.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

namespace druvel::game {

namespace {

using namespace tuning;

void apply_input(Game& game, const InputEvent& event)
{
    game.held.apply(event);
    std::visit(base::Overloaded{
                   [&](const KeyDown& down) {
                       // Every press, auto-repeats included, opens the jump window again.
                       if (down.key == Key::W || down.key == Key::Space || down.key == Key::Up)
                           game.jump_time = 0.0f;
                   },
                   [&](const MouseDown& down) {
                       if (down.button.tag == MouseButton::Tag::Left) click_speaker_button(game);
                   },
                   [&](const MouseMove& move) {
                       game.mouse = {move.x, base::window_pixels - move.y}; // y from the bottom
                   },
                   [&](const PadDown& down) {
                       if (down.button == PadButton::South || down.button == PadButton::DpadUp)
                           game.jump_time = 0.0f;
                       if (down.button == PadButton::Back) toggle_music(game);
                   },
                   [](const auto&) {},
               },
               event);
}

} // namespace

void update(Game& game, std::span<const InputEvent> input)
{
    for (const InputEvent& event : input)
        apply_input(game, event);
    advance_particles(game.particles);
    // jump_time does not advance on the steps that end here, so a jump pressed during an entry is
    // still fresh when the entry finishes.
    if (!advance_entry(game)) return;

    const Room& room = game.rooms[index(game.current_room)];
    Player& player = game.player;

    // Left and right held together cancel to 0, which then counts as no input.
    float u = 0.0f;
    if (game.held.right()) u += 1.0f;
    if (game.held.left()) u += -1.0f;
    const bool has_input = !(std::fabs(u) <= input_dead_zone);
    // Taken before anything below changes them.
    const float a0 = player.air_time;
    const float v0 = player.vel.x;
    const Vec2 p0 = player.pos;
    const bool standing = a0 == 0.0f;

    // Walk cycle.
    if (v0 == 0.0f || !has_input) {
        // A negative time marks the cycle as stopped, so the next walk starts again from 0.
        player.walk_time = -1.0f;
    } else {
        if (player.walk_time < 0.0f) player.walk_time = 0.0f;
        player.facing_left = u < 0.0f;
        player.walk_time = std::fmod(player.walk_time + dt, walk_cycle);
    }

    walk_sound_and_dust(game, u, v0, a0, p0);

    // Horizontal velocity: full acceleration and friction on the ground, a little steering in the air.
    if (has_input && !standing) {
        player.vel.x = player.vel.x + u * air_acceleration * dt;
    } else if (has_input) {
        // Friction joins the acceleration only when the input opposes the motion. At -6 with u =
        // 1, friction gives -4.5 and acceleration then about -2.83, so turning round is quicker
        // than speeding up.
        if (u * player.vel.x < 0.0f) player.vel.x = player.vel.x + ground_friction * player.vel.x * dt;
        player.vel.x = player.vel.x + u * ground_acceleration * dt;
    } else if (standing) {
        player.vel.x = player.vel.x + ground_friction * player.vel.x * dt;
    }

    player.vel.x = std::clamp(player.vel.x, -max_speed_x, max_speed_x);
    player.vel.y = std::clamp(player.vel.y, -max_speed_y, max_speed_y);

    if (game.jump_time < jump_window && player.air_time < coyote_time) {
        game.mixer->play(game.jump_sound, 1.0f, false);
        player.vel.y = jump_speed;
        // Raising both timers to their limits closes the test above. Even a repeated key press,
        // which zeroes jump_time, cannot jump again until air_time is back below coyote_time.
        player.air_time = coyote_time;
        game.jump_time = jump_window;
    }

    // Gravity after the clamp: a long fall settles at -15.5.
    player.vel.y = player.vel.y - gravity_per_step;
    player.air_time = player.air_time + dt;
    game.jump_time = game.jump_time + dt;

    const Vec2 q = move_and_collide(player, room);
    // air_time was raised by dt just above, so a zero here was set by move_and_collide. Together
    // with a nonzero a0 it means the player touched down in this very step.
    if (a0 != 0.0f && player.air_time == 0.0f) land(game, p0);
    player.pos = q;

    test_room_entry(game);
}

} // namespace druvel::game
