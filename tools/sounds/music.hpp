// The background music: 32 bars at 150 beats per minute in D minor, 48000 Hz, rendered as one
// seamless loop.
#pragma once

#include "stereo_buffer.hpp"

#include <cstddef>

namespace druvel::sounds {

constexpr int music_rate = 48000;
// 32 bars of four beats at 150 beats per minute: 51.2 s.
constexpr std::size_t music_frames = 2457600;
// The game loops over every frame the stream decodes to, which is a few frames more than the
// 32 bars: the last packet ends this far in. The music is rendered as a cycle of exactly this
// many frames, so its end runs straight into its start.
constexpr std::size_t music_loop_frames = 2457792;
// The cycle is handed to the encoder followed by this many of its own first frames, so that the
// blocks at the end of the stream are coded knowing what follows them.
constexpr std::size_t music_wrap_frames = 4096;

// The cycle and then its first `music_wrap_frames` frames again.
StereoBuffer render_music();

} // namespace druvel::sounds
