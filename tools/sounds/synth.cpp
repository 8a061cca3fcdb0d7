/*
 * Sound-building primitives that work one sample at a time or over a whole StereoBuffer. The noise
 * generator and both filters carry state from call to call, so each voice needs its own object and
 * must feed it samples in order. The buffer helpers change sounds in place and take the length of
 * the left channel for both.
 */
#include "synth.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace druvel::sounds {

double note_hz(double note)
{
    // Twelve notes double the frequency: note 81 gives 440 * 2^(12 / 12) = 880 Hz.
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

double Noise::next()
{
    // These shifts never turn a nonzero state into zero, and zero would repeat forever, which is
    // why the constructor replaces a zero seed.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<double>(state_) / 2147483648.0 - 1.0;
}

StateVariableFilter::Outputs StateVariableFilter::process(double input, double cutoff_hz, double damping,
                                                          double rate)
{
    // The tangent runs off to infinity at half the sample rate, so the cutoff stops at 0.45 of the
    // rate: 21600 Hz at 48000.
    const double g = std::tan(pi * std::min(cutoff_hz, 0.45 * rate) / rate);
    const double a1 = 1.0 / (1.0 + g * (g + damping));
    const double a2 = g * a1;
    const double a3 = g * a2;
    const double v3 = input - state2_;
    const double v1 = a1 * state1_ + a2 * v3;
    const double v2 = state2_ + a2 * state1_ + a3 * v3;
    state1_ = 2.0 * v1 - state1_;
    state2_ = 2.0 * v2 - state2_;
    return {.low = v2, .band = v1, .high = input - damping * v1 - v2};
}

double OnePoleLowPass::process(double input, double cutoff_hz, double rate)
{
    const double coefficient = 1.0 - std::exp(-2.0 * pi * cutoff_hz / rate);
    state_ += coefficient * (input - state_);
    return state_;
}

void remove_dc(StereoBuffer& sound, double cutoff_hz)
{
    for (std::vector<double>* channel : {&sound.left, &sound.right}) {
        for (int section = 0; section < 2; ++section) {
            OnePoleLowPass average;
            for (double& sample : *channel) {
                // The average takes in the current sample before it is subtracted. Each section
                // starts from zero and filters what the one before it left.
                sample -= average.process(sample, cutoff_hz, sound.rate);
            }
        }
    }
}

double smooth_rise(double x)
{
    if (x <= 0.0) {
        return 0.0;
    }
    if (x >= 1.0) {
        return 1.0;
    }
    return 0.5 - 0.5 * std::cos(pi * x);
}

double decay(double t, double time_constant)
{
    return std::exp(-t / time_constant);
}

double peak(const StereoBuffer& sound)
{
    double largest = 0.0;
    for (std::size_t i = 0; i < sound.frames(); ++i) {
        largest = std::max({largest, std::abs(sound.left[i]), std::abs(sound.right[i])});
    }
    return largest;
}

void scale_to_peak(StereoBuffer& sound, double target)
{
    const double current = peak(sound);
    // Silence has no peak to scale from; dividing by it would fill the buffer with NaN.
    if (current == 0.0) {
        return;
    }
    const double gain = target / current;
    for (std::size_t i = 0; i < sound.frames(); ++i) {
        sound.left[i] *= gain;
        sound.right[i] *= gain;
    }
}

double db_to_gain(double db)
{
    return std::pow(10.0, db / 20.0);
}

} // namespace druvel::sounds
