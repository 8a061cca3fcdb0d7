// A game world for tests: the built-in rooms, a mixer with no audio device behind it, five short
// sounds that tell themselves apart, and the music playing, as after start-up, but with no window
// and no GPU. Helpers step it and read back which sounds were played.
#pragma once

#include "game/game.hpp"
#include "game/input_event.hpp"
#include "gl/gl_context.hpp"

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace druvel::game::testing {

Game make_test_world();

// The room of a room text; a text the parser refuses fails the test (with the parser's message)
// and gives an empty room.
Room room_from(const std::string& text);

// Gives the game the drawing resources construction makes (the program, the meshes, the atlas and
// room textures, the sprite sheets where the atlas puts them), with blank textures: enough to
// draw frames against the recording GL.
void add_drawing(Game& game, gl::GlContext& gl);

// One update step with the given records.
void step(Game& game, std::initializer_list<game::InputEvent> input = {});
// `count` update steps without records.
void steps(Game& game, int count);

// Puts the player at `pos` in `room`, at rest and standing, with no keys held and no jump pending.
void place_standing(Game& game, TileKind room, Vec2 pos);

// A voice of the game's mixer as a test sees it: which sound, how loud, whether it loops.
struct HeardVoice {
    std::string sound; // "move", "jump", "land", "stop", "enter", "music" or "other"
    float volume = 0.0f;
    bool looping = false;
    friend bool operator==(const HeardVoice&, const HeardVoice&) = default;
};
void PrintTo(const HeardVoice& voice, std::ostream* os);

// Every voice in the mixer with an id from `first` on, in the order they were started. Tests
// never mix, so no voice ever ends: a released loop stays, with its looping flag cleared.
std::vector<HeardVoice> voices_from(const Game& game, mixer::VoiceId first);
// The id the next `play` will hand out (ids count up from 0 and no voice ends in tests).
mixer::VoiceId next_voice_id(const Game& game);

} // namespace druvel::game::testing

namespace druvel::game {
// Readable failure messages for the game's small types.
void PrintTo(TileKind kind, std::ostream* os);
void PrintTo(Side side, std::ostream* os);
void PrintTo(Cell cell, std::ostream* os);
void PrintTo(Vec2 v, std::ostream* os);
} // namespace druvel::game
