// The desktop layer, on top, may include every layer below it and the sdl layer beside it: no
// offence.
#include <game/update.hpp>
#include "game/render.hpp"
#include "platform/sdl/window.hpp"
#include <spdlog/spdlog.h>
