// The game layer looking down at every layer below it: no offence.
#pragma once

#include <graphics/sprite_batch.hpp>
#include <mixer/mixer.hpp>
#include "gl/mesh.hpp"
