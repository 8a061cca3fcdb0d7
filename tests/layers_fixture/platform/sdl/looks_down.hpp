// The sdl layer looking down at the game and at SDL: no offence.
#pragma once

#include "game/game.hpp"
#include <SDL.h>
