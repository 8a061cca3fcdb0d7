// The five short sound effects, rendered at 44100 Hz to their exact lengths in frames. Each one
// fades to silence before its end, so whatever the encoder appends after the last frame is silent
// too.
#pragma once

#include "stereo_buffer.hpp"

namespace druvel::sounds {

constexpr int effect_rate = 44100;

// One soft footstep at the start of the loop, then quiet until the loop begins again.
StereoBuffer render_move();
// A short rising blip.
StereoBuffer render_jump();
// A short soft thud.
StereoBuffer render_land();
// A short gritty skid that settles.
StereoBuffer render_stop();
// Half a second of air and tone falling together: the view zooming into a block.
StereoBuffer render_enter();

} // namespace druvel::sounds
