// The rules that run inside the update step around the player's movement: entering coloured
// blocks, the dust, the sound cues and the speaker button.
#pragma once

#include "game/game.hpp"
#include "game/geometry.hpp"

namespace druvel::game {

// A left click at the last cursor position: inside the speaker button it mutes or unmutes the
// music.
void click_speaker_button(Game& game);

// Mutes the music, or unmutes it, as the speaker button does.
void toggle_music(Game& game);

// Advances the entry in progress, if any. Returns false while the player is still held (the step
// ends there); once the entry has lasted more than half a second it puts the player at the
// entrance of the entered room and returns true, as it does when no entry is in progress.
bool advance_entry(Game& game);

// The walking loop and the walking dust, from the step's horizontal input `u` and the player's
// horizontal velocity `v0`, air time `a0` and position `p0` before the step changed them.
void walk_sound_and_dust(Game& game, float u, float v0, float a0, Vec2 p0);

// The puff of dust and the sound of a landing, at the position `p0` the step started from.
void land(Game& game, Vec2 p0);

// Starts an entry if the player now touches a coloured block from a side on which that block's
// room has an entrance.
void test_room_entry(Game& game);

// The dust is emitted at the player's feet: the middle of the bottom of its hitbox at `p0`.
Vec2 feet_at(const Player& player, Vec2 p0);

} // namespace druvel::game
