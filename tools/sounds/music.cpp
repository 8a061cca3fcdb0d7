#include "music.hpp"

#include "synth.hpp"

#include <cmath>

namespace druvel::sounds {

StereoBuffer render_music()
{
    StereoBuffer sound(music_rate, music_frames);
    for (std::size_t i = 0; i < music_frames; ++i) {
        sound.left[i] = 0.3 * std::sin(2.0 * pi * 220.0 * static_cast<double>(i) / music_rate);
        sound.right[i] = sound.left[i];
    }
    return sound;
}

} // namespace druvel::sounds
