// The graphics layer looking down: no offence.
#pragma once

#include <gl/texture.hpp>
#include "base/vec2.hpp"
