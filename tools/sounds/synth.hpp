// The small synthesiser every built-in sound is made with: noise, filters, envelopes and level
// helpers. Everything is computed in double precision from fixed seeds, so a render is the same
// on every run.
#pragma once

#include "stereo_buffer.hpp"

#include <cstdint>
#include <numbers>

namespace druvel::sounds {

constexpr double pi = std::numbers::pi;

// Frequency in Hz of a MIDI note number (69 is A4 = 440 Hz); fractions bend the pitch.
double note_hz(double note);

// White noise in [-1, 1) from a 32-bit xorshift generator.
class Noise {
  public:
    explicit Noise(std::uint32_t seed) : state_(seed == 0 ? 1 : seed) {}
    double next();

  private:
    std::uint32_t state_;
};

// State-variable filter in trapezoidal form: stable while its cutoff moves every sample.
class StateVariableFilter {
  public:
    struct Outputs {
        double low = 0.0;
        double band = 0.0;
        double high = 0.0;
    };
    // damping: 2 is very broad, small values ring (resonance Q = 1 / damping).
    Outputs process(double input, double cutoff_hz, double damping, double rate);

  private:
    double state1_ = 0.0;
    double state2_ = 0.0;
};

// One-pole low-pass, 6 dB per octave.
class OnePoleLowPass {
  public:
    double process(double input, double cutoff_hz, double rate);

  private:
    double state_ = 0.0;
};

// Filters both channels with a gentle high-pass (two one-pole sections) to take out any offset
// from zero without touching what is heard.
void remove_dc(StereoBuffer& sound, double cutoff_hz);

// 0 at x <= 0, 1 at x >= 1, a half cosine in between: a rise without a corner at either end.
double smooth_rise(double x);

// Exponential decay with the given time constant, 1 at t = 0.
double decay(double t, double time_constant);

// Largest absolute sample of either channel.
double peak(const StereoBuffer& sound);

// Scales both channels so that the largest absolute sample becomes `target`.
void scale_to_peak(StereoBuffer& sound, double target);

// Linear gain of a level in dBFS.
double db_to_gain(double db);

} // namespace druvel::sounds
