// The five short sound effects, rendered at 44100 Hz to their exact lengths in frames. Each one
// fades to silence before its end, so whatever the encoder appends after the last frame is silent
// too. The onsets are shaped with the encoder in mind: how sharply a sound starts decides how many
// short blocks the encoder codes it with, and so how many frames the stream decodes to (the
// walking loop repeats over exactly that many). The attack times below give the lengths the
// game expects; the tool checks them.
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
