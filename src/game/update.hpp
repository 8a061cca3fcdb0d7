// One fixed step of the game: the input records of the step, then the dust, the entry in
// progress, the player's walking, jumping, falling and collisions, and the test for entering a
// block. The frame loop calls it once per 1/60 s of real time.
#pragma once

#include "game/game.hpp"
#include "game/input_event.hpp"

#include <span>

namespace druvel::game {

void update(Game& game, std::span<const InputEvent> input);

} // namespace druvel::game
