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
// 32 bars. The music is rendered as a cycle of exactly this many frames.
constexpr std::size_t music_loop_frames = 2457792;

// The first `music_frames` frames of the cycle; the encoder carries the signal on to the end of
// the cycle.
StereoBuffer render_music();

} // namespace druvel::sounds
