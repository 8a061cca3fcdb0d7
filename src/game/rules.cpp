/*
 * Carries out the rules around movement: entering rooms, walking and landing cues, and the music
 * switch. An entry is state that spans steps: test_room_entry fills game.entry, and advance_entry
 * adds up its time, then switches current_room, places the player and clears the side, whose
 * presence is what marks an entry as running. The walking loop's voice is held in game.move_voice,
 * and the code that ends it empties that field before clearing the looping flag, so a loop is
 * released once.
 */
#include "game/rules.hpp"

#include "game/physics.hpp"
#include "game/time_step.hpp"
#include "game/tuning.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace druvel::game {

namespace {

using namespace tuning;
constexpr float stop_volume = 0.5f;

// Clears the walking loop's looping flag so that it runs out, and forgets it.
void release_move_voice(Game& game)
{
    if (!game.move_voice) return;
    const mixer::VoiceId id = *game.move_voice;
    game.move_voice.reset();
    game.mixer->set_looping(id, false);
}

} // namespace

void click_speaker_button(Game& game)
{
    const Rect& button = game.mute_button;
    const Vec2 mouse = game.mouse;
    // The right and top edges are excluded: a button at x = 10 with w = 20 is hit at 10 but not at
    // 30.
    if (!(button.x <= mouse.x && mouse.x < button.x + button.w && button.y <= mouse.y &&
          mouse.y < button.y + button.h))
        return;
    toggle_music(game);
}

void toggle_music(Game& game)
{
    const bool was_muted = game.music_muted;
    game.music_muted = !was_muted;
    // Only the volume changes, the voice is neither stopped nor restarted here, so music_voice has
    // to keep naming the music's voice.
    game.mixer->set_volume(game.music_voice, was_muted ? music_volume : 0.0f);
}

bool advance_entry(Game& game)
{
    RoomEntry& entry = game.entry;
    if (!entry.side) return true;
    entry.time = entry.time + dt;
    // A strict comparison: a step that lands exactly on entry_duration still holds the player.
    if (!(entry.time > entry_duration)) return false;

    game.current_room = entry.room;
    const std::optional<Cell>& cell = entrance(game.rooms[index(entry.room)], *entry.side);
    assert(cell && "an entry only begins through a side on which the room has an entrance");
    // Centred in the entrance cell, with the bottom of the hitbox on the cell's bottom edge.
    game.player.pos = {static_cast<float>(cell->x) + 0.5f,
                       static_cast<float>(cell->y) - game.player.hitbox.y};
    game.player.vel = {0.0f, 0.0f};
    entry.side.reset();
    return true;
}

void walk_sound_and_dust(Game& game, float u, float v0, float a0, Vec2 p0)
{
    if (v0 != 0.0f && a0 == 0.0f) game.dust_time = game.dust_time + dt;
    // Walking needs motion, input beyond the dead zone and ground contact together. Losing one of
    // them zeroes dust_time, so a partly filled interval is not carried into the next walk.
    if (v0 == 0.0f || std::fabs(u) <= input_dead_zone || a0 != 0.0f) {
        game.dust_time = 0.0f;
        if (game.move_voice) {
            const mixer::VoiceId id = *game.move_voice;
            game.move_voice.reset();
            // Stopping on the ground is heard; walking off a ledge is not.
            if (a0 == 0.0f) game.mixer->play(game.stop_sound, stop_volume, false);
            game.mixer->set_looping(id, false);
        }
    } else if (!game.move_voice) {
        game.move_voice = game.mixer->play(game.move_sound, 1.0f, true);
    }
    // Two motes every three steps of walking.
    while (game.dust_time > dust_interval) {
        // Subtracting the interval instead of zeroing keeps the remainder: two steps make about
        // 0.0333, which emits one mote and leaves about 0.0083 for the next.
        game.dust_time = game.dust_time - dust_interval;
        emit_particle(game.particles, game.rng, feet_at(game.player, p0), walk_dust_speed);
    }
}

void land(Game& game, Vec2 p0)
{
    for (int i = 0; i < land_dust_count; ++i)
        emit_particle(game.particles, game.rng, feet_at(game.player, p0), land_dust_speed);
    game.mixer->play(game.land_sound, 1.0f, false);
}

void test_room_entry(Game& game)
{
    const Player& player = game.player;
    const Rect& box = player.entry_box;
    const Vec2 p = player.pos;
    const float left = p.x + box.x;
    const float bottom = p.y + box.y;
    const Room& room = game.rooms[index(game.current_room)];

    bool began = false;
    const auto begin = [&](int c, int r, Side side, TileKind kind) {
        // Replaces the whole entry, which also sets its time back to 0. The update step returns
        // early while an entry runs, so what is overwritten here is an idle entry or a match found
        // earlier in this same scan.
        game.entry = {{c, r}, 0.0f, side, kind};
        began = true;
    };
    // Columns outer, rows inner; a later match replaces an earlier one.
    const int first_column = std::max(floor_to_int(left), 0);
    // A box from 3.9 to 4.2 covers columns 3 and 4. A box wholly outside the grid gives a last
    // column below the first, and the loops do nothing.
    const int last_column = std::min(floor_to_int(left + box.w), room_size - 1);
    const int first_row = std::max(floor_to_int(bottom), 0);
    const int last_row = std::min(floor_to_int(bottom + box.h), room_size - 1);
    // Cells outside the grid lead nowhere.
    for (int c = first_column; c <= last_column; ++c) {
        for (int r = first_row; r <= last_row; ++r) {
            const TileKind kind = room.tile(c, r);
            if (!is_colored(kind)) continue;
            const Room& target = game.rooms[index(kind)];
            const float x = static_cast<float>(c);
            const float y = static_cast<float>(r);
            // The player's point must be in the cell beside or above the block, not diagonal to it.
            const bool beside_row = y <= p.y && p.y < y + 1.0f;
            // For a block in column 5, Left needs x in [4, 5), Top [5, 6) and Right [6, 7), so at
            // most one of the three holds per block. There is no test for the underside: touching
            // a block from below starts nothing.
            if (x - 1.0f <= p.x && p.x < x && beside_row && target.left_entrance)
                begin(c, r, Side::Left, kind);
            if (x <= p.x && p.x < x + 1.0f && y + 1.0f <= p.y && p.y < y + 2.0f && target.top_entrance)
                begin(c, r, Side::Top, kind);
            if (x + 1.0f <= p.x && p.x < x + 2.0f && beside_row && target.right_entrance)
                begin(c, r, Side::Right, kind);
        }
    }
    if (!began) return;
    game.mixer->play(game.enter_sound, 1.0f, false);
    // While an entry holds the player, walk_sound_and_dust is not reached, so the loop has to be
    // released here or it would go on through the entry.
    release_move_voice(game);
}

Vec2 feet_at(const Player& player, Vec2 p0)
{
    return {p0.x, p0.y + player.hitbox.y};
}

} // namespace druvel::game
