// The platform layer, the top one, may include every layer: no offence.
#include <game/update.hpp>
#include "game/render.hpp"
#include <spdlog/spdlog.h>
