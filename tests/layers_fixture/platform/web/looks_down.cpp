// The web layer, on top, may include every layer below it and the sdl layer beside it: no offence.
#include "game/update.hpp"
#include <platform/sdl/frame_loop.hpp>
#include <emscripten/emscripten.h>
