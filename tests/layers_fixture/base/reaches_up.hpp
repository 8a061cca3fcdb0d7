// The base layer reaching up to the game layer, once in each form of include: both are offences.
#pragma once

#include "game/update.hpp"
#include <game/update.hpp>
#include <vector>
