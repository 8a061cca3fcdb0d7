/*
 * Synthesises five stereo effects sample by sample from sines and filtered noise. Each render
 * function turns the frame index into seconds, drives pitch, filter centre and level from that
 * time, and writes both channels through a gate that opens at the onset and closes before the last
 * frame. The finished buffer then goes through remove_dc and scale_to_peak, in that order, because
 * taking out the offset changes the peak. Oscillator phases, noise sources and filters are local
 * to each call, so the effects can be rendered in any order.
 */
#include "effects.hpp"

#include "synth.hpp"

#include <cmath>

namespace druvel::sounds {

namespace {

constexpr double rate = effect_rate;

// Frames of each stream: the game relies on these lengths.
constexpr std::size_t move_frames = 9805;
// These counts are repeated as nominal_frames in the recipes of main.cpp, so a length has to
// change in both places.
constexpr std::size_t jump_frames = 4476;
constexpr std::size_t land_frames = 3153;
constexpr std::size_t stop_frames = 7158;
constexpr std::size_t enter_frames = 22557;

// Frame 441 gives 0.01 s.
double seconds(std::size_t frame)
{
    return static_cast<double>(frame) / rate;
}

} // namespace

StereoBuffer render_move()
{
    // A short knock of a falling low tone under a scuff of band-passed noise, a little wider in
    // the noise than in the knock.
    constexpr double attack_s = 0.004;
    constexpr double end_s = 0.12;
    StereoBuffer sound(effect_rate, move_frames);
    // Different seeds keep the two channels from carrying identical noise, which would collapse
    // the scuff to the centre.
    Noise noise_left(0x5eed0001);
    Noise noise_right(0x5eed0002);
    StateVariableFilter scuff_left;
    StateVariableFilter scuff_right;
    double phase = 0.0;
    for (std::size_t i = 0; i < move_frames; ++i) {
        const double t = seconds(i);
        // Opens over 4 ms, holds until 0.05 s and is shut at 0.12 s, frame 5292 of 9805; the rest
        // is the quiet part of the walking loop.
        const double gate = smooth_rise(t / attack_s) * (1.0 - smooth_rise((t - 0.05) / (end_s - 0.05)));
        const double centre = 900.0 + 1100.0 * decay(t, 0.025);
        const double left = scuff_left.process(noise_left.next(), centre, 1.2, rate).band;
        const double right = scuff_right.process(noise_right.next(), centre, 1.2, rate).band;
        // The phase is summed frame by frame because the pitch moves, from about 170 Hz towards 95
        // Hz; multiplying the current frequency by t would bend the pitch wrongly.
        phase += 2.0 * pi * (95.0 + 75.0 * decay(t, 0.012)) / rate;
        const double knock = 0.3 * std::sin(phase) * decay(t, 0.02);
        const double scuff = 3.5 * decay(t, 0.02);
        // The knock is equal in both channels, while each side takes a fifth of the other's noise,
        // which narrows the scuff without making it mono.
        sound.left[i] = gate * (knock + scuff * (0.8 * left + 0.2 * right));
        sound.right[i] = gate * (knock + scuff * (0.2 * left + 0.8 * right));
    }
    remove_dc(sound, 20.0);
    // The level stays below the -1 dBFS limit that main.cpp applies after decoding, since lossy
    // coding can raise peaks.
    scale_to_peak(sound, db_to_gain(-3.0));
    return sound;
}

StereoBuffer render_jump()
{
    // A soft square-ish tone gliding up a sixth, with a touch of vibrato at the top.
    constexpr double attack_s = 0.003;
    StereoBuffer sound(effect_rate, jump_frames);
    double phase = 0.0;
    for (std::size_t i = 0; i < jump_frames; ++i) {
        const double t = seconds(i);
        const double glide = smooth_rise(t / 0.06);
        // Interpolating the note number rather than the frequency makes the glide even in
        // semitones: 62 to 71, about 294 Hz to 494 Hz.
        const double frequency = note_hz(62.0 + 9.0 * glide) * (1.0 + 0.006 * std::sin(2.0 * pi * 18.0 * t));
        phase += 2.0 * pi * frequency / rate;
        // Odd harmonics only, weaker than a true square's 1/3 and 1/5, which keeps the tone soft.
        const double tone = std::sin(phase) + 0.25 * std::sin(3.0 * phase) + 0.08 * std::sin(5.0 * phase);
        // The fade ends at 0.092 s, about frame 4057 of 4476.
        const double gate = smooth_rise(t / attack_s) * (1.0 - smooth_rise((t - 0.03) / 0.062));
        sound.left[i] = gate * tone;
        sound.right[i] = gate * tone;
    }
    remove_dc(sound, 20.0);
    scale_to_peak(sound, db_to_gain(-10.0));
    return sound;
}

StereoBuffer render_land()
{
    // A falling low sine with a puff of dark noise on top.
    constexpr double attack_s = 0.001;
    StereoBuffer sound(effect_rate, land_frames);
    Noise noise(0x1a4d0001);
    OnePoleLowPass dark;
    double phase = 0.0;
    for (std::size_t i = 0; i < land_frames; ++i) {
        const double t = seconds(i);
        phase += 2.0 * pi * (60.0 + 120.0 * decay(t, 0.015)) / rate;
        const double body = std::sin(phase) * decay(t, 0.02);
        // The puff decays twice as fast as the body, so the thud ends on the low tone alone.
        const double puff = 1.5 * dark.process(noise.next(), 1200.0, rate) * decay(t, 0.01);
        const double gate = smooth_rise(t / attack_s) * (1.0 - smooth_rise((t - 0.03) / 0.032));
        sound.left[i] = gate * (body + puff);
        sound.right[i] = gate * (body + puff);
    }
    remove_dc(sound, 20.0);
    scale_to_peak(sound, db_to_gain(-4.0));
    return sound;
}

StereoBuffer render_stop()
{
    // Noise through a resonant band that slides down while the grain slows: shoes skidding to rest.
    constexpr double attack_s = 0.0005;
    StereoBuffer sound(effect_rate, stop_frames);
    Noise noise_left(0x570b0001);
    Noise noise_right(0x570b0002);
    StateVariableFilter band_left;
    StateVariableFilter band_right;
    double grain_phase = 0.0;
    for (std::size_t i = 0; i < stop_frames; ++i) {
        const double t = seconds(i);
        const double centre = 600.0 + 1900.0 * decay(t, 0.05);
        grain_phase += 2.0 * pi * (45.0 - 20.0 * smooth_rise(t / 0.14)) / rate;
        // Swings between 0.3 and 1.0, so the noise pulses without ever cutting out; the pulse rate
        // slows from 45 Hz to 25 Hz over 0.14 s.
        const double grain = 0.65 + 0.35 * std::sin(grain_phase);
        const double left = band_left.process(noise_left.next(), centre, 0.7, rate).band;
        const double right = band_right.process(noise_right.next(), centre, 0.7, rate).band;
        const double gate = smooth_rise(t / attack_s) * (1.0 - smooth_rise((t - 0.04) / 0.11)) * grain;
        sound.left[i] = gate * left;
        sound.right[i] = gate * right;
    }
    remove_dc(sound, 20.0);
    scale_to_peak(sound, db_to_gain(-2.5));
    return sound;
}

StereoBuffer render_enter()
{
    // Air through a band falling five octaves, with a tone falling three octaves under it.
    StereoBuffer sound(effect_rate, enter_frames);
    Noise noise_left(0xe7e40001);
    Noise noise_right(0xe7e40002);
    StateVariableFilter air_left;
    StateVariableFilter air_right;
    double phase = 0.0;
    for (std::size_t i = 0; i < enter_frames; ++i) {
        const double t = seconds(i);
        const double progress = t / 0.5;
        // The exponent makes the fall even in octaves: 6000 Hz at the start, about 1061 Hz at 0.25
        // s and 187.5 Hz at 0.5 s.
        const double centre = 6000.0 * std::pow(2.0, -5.0 * progress);
        const double left = air_left.process(noise_left.next(), centre, 0.5, rate).band;
        const double right = air_right.process(noise_right.next(), centre, 0.5, rate).band;
        phase += 2.0 * pi * note_hz(81.0 - 36.0 * progress) / rate;
        const double tone = 0.35 * std::sin(phase);
        // The fall begins at 0.25 s, before the 0.3 s rise is complete, so the sound swells and
        // sinks with no level stretch between; it is shut at 0.49 s, just before progress reaches
        // 1.
        const double gate = smooth_rise(t / 0.3) * (1.0 - smooth_rise((t - 0.25) / 0.24));
        sound.left[i] = gate * (left + tone);
        sound.right[i] = gate * (right + tone);
    }
    remove_dc(sound, 20.0);
    scale_to_peak(sound, db_to_gain(-3.0));
    return sound;
}

} // namespace druvel::sounds
