#include "music.hpp"

#include "synth.hpp"

#include <array>
#include <cmath>
#include <vector>

namespace druvel::sounds {

namespace {

// The piece: 32 bars of 4/4 at 150 beats per minute in D minor, in four sections of eight bars.
//   A   (bars 1-8)   pads and bass alone, Dm9 - C - Bbmaj7 - A7sus4 - A7: the bass steps down
//                    D, C, Bb, A; a quiet arpeggio joins in bar 5.
//   A'  (bars 9-16)  the same chords; a struck bell marks the entry of the bell-like melody,
//                    which falls through each chord from A5.
//   B   (bars 17-24) Gm9 - Dm7/F - Ebmaj9 - A7sus4 - A7b9: the bass keeps stepping down, the
//                    melody climbs to D6 and sinks back to the leading note C#5.
//   A'' (bars 25-32) the first chords again; the melody answers an octave lower, then drops out,
//                    and the piece thins to pads and bass, which lead into bar 1.
// Instruments: a soft pad of two detuned oscillators, a round sine bass, a bell-like FM melody, a
// quiet plucked arpeggio, one bell, a ping-pong echo on melody, arpeggio and bell, and a small
// room reverb.

constexpr double rate = music_rate;
constexpr double beats_per_minute = 150.0;
constexpr double frames_per_beat = rate * 60.0 / beats_per_minute; // 19200
constexpr int beats_per_bar = 4;
constexpr int bars = 32;

struct Chord {
    int bar = 0;  // first bar, from 0
    int bars = 0; // how many bars it lasts
    int bass = 0; // MIDI note of the root in the bass
    std::array<int, 4> pad{};
};

constexpr std::array<Chord, 5> a_section = {{
    {0, 2, 38, {53, 57, 60, 64}}, // Dm9
    {2, 2, 36, {52, 55, 60, 62}}, // Cadd9
    {4, 2, 34, {53, 57, 58, 62}}, // Bbmaj7
    {6, 1, 33, {52, 55, 57, 62}}, // A7sus4
    {7, 1, 33, {52, 55, 57, 61}}, // A7
}};

constexpr std::array<Chord, 5> b_section = {{
    {16, 2, 43, {53, 57, 58, 62}}, // Gm9
    {18, 2, 41, {53, 57, 60, 62}}, // Dm7/F
    {20, 2, 39, {55, 58, 62, 65}}, // Ebmaj9
    {22, 1, 33, {52, 55, 57, 62}}, // A7sus4
    {23, 1, 33, {52, 55, 58, 61}}, // A7b9
}};

std::vector<Chord> chords()
{
    std::vector<Chord> all;
    for (int section_bar : {0, 8, 24}) {
        for (Chord chord : a_section) {
            chord.bar += section_bar;
            all.push_back(chord);
        }
    }
    all.insert(all.end(), b_section.begin(), b_section.end());
    return all;
}

struct Note {
    double beat = 0.0; // start, in beats from the start of the piece
    double beats = 0.0;
    int pitch = 0; // MIDI note
};

// (bar from 1, beat in the bar, length in beats, MIDI note)
struct MelodyNote {
    int bar = 0;
    double beat = 0.0;
    double beats = 0.0;
    int pitch = 0;
};

// clang-format off
constexpr std::array<MelodyNote, 42> melody_score = {{
    // A': down through every chord
    {9, 0, 3, 81}, {9, 3, 1, 77}, {10, 0, 2, 76}, {10, 2, 2, 74},
    {11, 0, 3, 79}, {11, 3, 1, 76}, {12, 0, 2, 74}, {12, 2, 2, 72},
    {13, 0, 3, 77}, {13, 3, 1, 74}, {14, 0, 4, 81},
    {15, 0, 2, 79}, {15, 2, 2, 77}, {16, 0, 4, 76},
    // B: up to D6 and back down to the leading note
    {17, 0, 2, 86}, {17, 2, 1, 84}, {17, 3, 1, 82}, {18, 0, 4, 81},
    {19, 0, 1, 77}, {19, 1, 1, 81}, {19, 2, 2, 86}, {20, 0, 3, 84}, {20, 3, 1, 81},
    {21, 0, 3, 82}, {21, 3, 1, 79}, {22, 0, 2, 77}, {22, 2, 1, 79}, {22, 3, 1, 82},
    {23, 0, 3, 81}, {23, 3, 1, 79}, {24, 0, 2, 76}, {24, 2, 2, 73},
    // A'': the answer, lower, sinking away
    {25, 0, 3, 74}, {25, 3, 1, 69}, {26, 0, 2, 72}, {26, 2, 2, 69},
    {27, 0, 3, 76}, {27, 3, 1, 74}, {28, 0, 2, 72}, {28, 2, 2, 67},
    {29, 0, 4, 74}, {30, 0, 4, 69},
}};
// clang-format on

std::vector<Note> melody()
{
    std::vector<Note> notes;
    for (const MelodyNote& note : melody_score) {
        notes.push_back(
            {static_cast<double>((note.bar - 1) * beats_per_bar) + note.beat, note.beats, note.pitch});
    }
    return notes;
}

// Bass: held roots in the first and last four bars, a walking figure of root, octave and fifth
// in between.
std::vector<Note> bass_line(const std::vector<Chord>& progression)
{
    std::vector<Note> notes;
    for (const Chord& chord : progression) {
        for (int bar = chord.bar; bar < chord.bar + chord.bars; ++bar) {
            const double start = static_cast<double>(bar * beats_per_bar);
            if (bar < 8 || bar >= 28) {
                // The last note dies away just before the loop starts again.
                notes.push_back({start, bar == 31 ? 3.4 : 3.8, chord.bass});
            } else if (bar % 2 == 0) {
                notes.push_back({start, 2.9, chord.bass});
                notes.push_back({start + 3.0, 0.9, chord.bass + 7});
            } else {
                notes.push_back({start, 1.9, chord.bass});
                notes.push_back({start + 2.0, 0.9, chord.bass + 12});
                notes.push_back({start + 3.0, 0.9, chord.bass + 7});
            }
        }
    }
    return notes;
}

// Arpeggio over the pad's chord an octave up: quarter notes in bars 5-8 and 29-30, eighths from
// bar 9 to bar 28.
std::vector<Note> arpeggio(const std::vector<Chord>& progression)
{
    constexpr std::array<int, 8> eighths = {0, 1, 2, 3, 2, 1, 2, 3};
    std::vector<Note> notes;
    for (const Chord& chord : progression) {
        for (int bar = chord.bar; bar < chord.bar + chord.bars; ++bar) {
            const double start = static_cast<double>(bar * beats_per_bar);
            const bool quarters = (bar >= 4 && bar < 8) || (bar >= 28 && bar < 30);
            const bool eighth_notes = bar >= 8 && bar < 28;
            for (int step = 0; step < 8; ++step) {
                if (eighth_notes || (quarters && step % 2 == 0)) {
                    const int tone = chord.pad[static_cast<std::size_t>(quarters ? step / 2 : eighths[step])];
                    notes.push_back({start + 0.5 * step, quarters ? 1.0 : 0.5, tone + 12});
                }
            }
        }
    }
    return notes;
}

// The whole piece is rendered into one cycle: a note or echo that rings past the end of the cycle
// goes on at its start, so the loop has no seam.
class Cycle {
  public:
    Cycle() : left_(music_loop_frames), right_(music_loop_frames) {}

    void add(std::size_t frame, double left, double right)
    {
        const std::size_t index = frame % music_loop_frames;
        left_[index] += left;
        right_[index] += right;
    }

    std::vector<double>& left() { return left_; }
    std::vector<double>& right() { return right_; }

  private:
    std::vector<double> left_;
    std::vector<double> right_;
};

std::size_t beat_frame(double beat)
{
    return static_cast<std::size_t>(std::lround(beat * frames_per_beat));
}

// One cycle of a mellow wave (harmonics falling off at 1/k^1.6), for the pad.
class PadWave {
  public:
    PadWave()
    {
        for (std::size_t i = 0; i < size; ++i) {
            double value = 0.0;
            for (int k = 1; k <= 10; ++k) {
                value += std::sin(2.0 * pi * k * static_cast<double>(i) / size) / std::pow(k, 1.6);
            }
            table_[i] = value;
        }
    }

    // phase in cycles, 0 <= phase < 1
    double at(double phase) const
    {
        const double position = phase * size;
        const std::size_t index = static_cast<std::size_t>(position);
        const double fraction = position - static_cast<double>(index);
        return table_[index] + fraction * (table_[(index + 1) % size] - table_[index]);
    }

  private:
    static constexpr std::size_t size = 4096;
    std::array<double, size> table_{};
};

void render_pads(Cycle& cycle, const std::vector<Chord>& progression)
{
    constexpr double attack_s = 0.6;
    constexpr double level = 0.06;
    constexpr double detune_cents = 6.0;
    constexpr double beat_s = frames_per_beat / rate;
    const PadWave wave;
    for (const Chord& chord : progression) {
        // The last chord fades out within its bar, so the loop starts again from the first
        // chord's swell.
        const bool last = chord.bar + chord.bars == bars;
        const double held_s = (last ? 2.0 : chord.bars * beats_per_bar) * beat_s;
        const double release_s = last ? 2.0 * beat_s : 1.6;
        const std::size_t start = beat_frame(chord.bar * beats_per_bar);
        const std::size_t length = static_cast<std::size_t>((held_s + release_s) * rate);
        for (const int pitch : chord.pad) {
            const double frequency = note_hz(pitch);
            const double step_a = frequency * std::pow(2.0, detune_cents / 1200.0) / rate;
            const double step_b = frequency * std::pow(2.0, -detune_cents / 1200.0) / rate;
            double phase_a = 0.0;
            double phase_b = 0.37;
            OnePoleLowPass warm_a;
            OnePoleLowPass warm_b;
            for (std::size_t i = 0; i < length; ++i) {
                const double t = static_cast<double>(i) / rate;
                const double envelope =
                    smooth_rise(t / attack_s) * (1.0 - smooth_rise((t - held_s) / release_s));
                const double a = warm_a.process(wave.at(phase_a), 3000.0, rate);
                const double b = warm_b.process(wave.at(phase_b), 3000.0, rate);
                phase_a = std::fmod(phase_a + step_a, 1.0);
                phase_b = std::fmod(phase_b + step_b, 1.0);
                const double gain = level * envelope;
                cycle.add(start + i, gain * (0.75 * a + 0.25 * b), gain * (0.25 * a + 0.75 * b));
            }
        }
    }
}

void render_bass(Cycle& cycle, const std::vector<Note>& notes)
{
    constexpr double attack_s = 0.02;
    constexpr double release_s = 0.15;
    constexpr double level = 0.12;
    for (const Note& note : notes) {
        const double held_s = note.beats * frames_per_beat / rate;
        const std::size_t start = beat_frame(note.beat);
        const std::size_t length = static_cast<std::size_t>((held_s + release_s) * rate);
        const double step = 2.0 * pi * note_hz(note.pitch) / rate;
        for (std::size_t i = 0; i < length; ++i) {
            const double t = static_cast<double>(i) / rate;
            const double phase = step * static_cast<double>(i);
            const double envelope = smooth_rise(t / attack_s) * (0.7 + 0.3 * decay(t, 0.3)) *
                                    (1.0 - smooth_rise((t - held_s) / release_s));
            const double tone = std::sin(phase) + 0.22 * std::sin(2.0 * phase) + 0.08 * std::sin(3.0 * phase);
            const double value = level * envelope * tone;
            cycle.add(start + i, value, value);
        }
    }
}

// A bell-like voice: one sine modulating another at the same frequency, the modulation dying
// away faster than the note.
void render_melody(Cycle& dry, Cycle& echo_send, const std::vector<Note>& notes)
{
    constexpr double attack_s = 0.025;
    constexpr double release_s = 0.35;
    constexpr double level = 0.16;
    for (const Note& note : notes) {
        const double held_s = note.beats * frames_per_beat / rate;
        const std::size_t start = beat_frame(note.beat);
        const std::size_t length = static_cast<std::size_t>((held_s + release_s) * rate);
        const double frequency = note_hz(note.pitch);
        double phase = 0.0;
        for (std::size_t i = 0; i < length; ++i) {
            const double t = static_cast<double>(i) / rate;
            const double vibrato = 1.0 + 0.003 * smooth_rise((t - 0.3) / 0.4) * std::sin(2.0 * pi * 5.0 * t);
            phase += 2.0 * pi * frequency * vibrato / rate;
            const double index = 0.25 + 1.1 * decay(t, 0.25);
            const double tone = std::sin(phase + index * std::sin(phase));
            const double envelope = smooth_rise(t / attack_s) * (0.45 + 0.55 * decay(t, 0.5)) *
                                    (1.0 - smooth_rise((t - held_s) / release_s));
            const double value = level * envelope * tone;
            dry.add(start + i, 0.45 * value, 0.55 * value);
            echo_send.add(start + i, 0.5 * value, 0.5 * value);
        }
    }
}

void render_arpeggio(Cycle& dry, Cycle& echo_send, const std::vector<Note>& notes)
{
    constexpr double attack_s = 0.006;
    constexpr double release_s = 0.12;
    constexpr double level = 0.06;
    for (std::size_t n = 0; n < notes.size(); ++n) {
        const Note& note = notes[n];
        const double held_s = note.beats * frames_per_beat / rate;
        const std::size_t start = beat_frame(note.beat);
        const std::size_t length = static_cast<std::size_t>((held_s + release_s) * rate);
        const double step = 2.0 * pi * note_hz(note.pitch) / rate;
        const double pan = n % 2 == 0 ? 0.35 : 0.65; // share of the right channel
        for (std::size_t i = 0; i < length; ++i) {
            const double t = static_cast<double>(i) / rate;
            const double phase = step * static_cast<double>(i);
            const double tone = std::sin(phase) - std::sin(3.0 * phase) / 9.0 + std::sin(5.0 * phase) / 25.0;
            const double envelope =
                smooth_rise(t / attack_s) * decay(t, 0.22) * (1.0 - smooth_rise((t - held_s) / release_s));
            const double value = level * envelope * tone;
            dry.add(start + i, (1.0 - pan) * value, pan * value);
            echo_send.add(start + i, 0.5 * value, 0.5 * value);
        }
    }
}

// Runs a time-invariant effect over the cycle twice and keeps the second pass, so that what rings
// out at the end of the cycle is heard at its start.
template <typename Effect> void process_cyclically(Cycle& input, Cycle& output, Effect& effect)
{
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < music_loop_frames; ++i) {
            const auto [left, right] = effect(input.left()[i], input.right()[i]);
            if (pass == 1) {
                output.add(i, left, right);
            }
        }
    }
}

// Dotted-eighth echo bouncing between the channels, darker with each repeat.
class PingPongEcho {
  public:
    std::pair<double, double> operator()(double left, double right)
    {
        constexpr double feedback = 0.38;
        constexpr double wet = 0.5;
        const double from_left = line_left_[position_];
        const double from_right = line_right_[position_];
        const double mono = 0.5 * (left + right);
        line_left_[position_] = tone_left_.process(mono + feedback * from_right, 3000.0, rate);
        line_right_[position_] = tone_right_.process(feedback * from_left, 3000.0, rate);
        position_ = (position_ + 1) % delay_frames;
        return {wet * from_left, wet * from_right};
    }

  private:
    static constexpr std::size_t delay_frames = static_cast<std::size_t>(0.75 * frames_per_beat);
    std::vector<double> line_left_ = std::vector<double>(delay_frames);
    std::vector<double> line_right_ = std::vector<double>(delay_frames);
    std::size_t position_ = 0;
    OnePoleLowPass tone_left_;
    OnePoleLowPass tone_right_;
};

// A small reverb of parallel damped combs and serial all-passes per channel.
class RoomReverb {
  public:
    RoomReverb()
    {
        constexpr std::array<std::size_t, 4> comb_lengths = {1694, 1759, 1622, 1547};
        constexpr std::array<std::size_t, 2> allpass_lengths = {605, 480};
        constexpr std::size_t stereo_spread = 25;
        for (std::size_t channel = 0; channel < 2; ++channel) {
            for (std::size_t i = 0; i < comb_lengths.size(); ++i) {
                combs_[channel][i].line.assign(comb_lengths[i] + channel * stereo_spread, 0.0);
            }
            for (std::size_t i = 0; i < allpass_lengths.size(); ++i) {
                allpasses_[channel][i].line.assign(allpass_lengths[i] + channel * stereo_spread, 0.0);
            }
        }
    }

    std::pair<double, double> operator()(double left, double right)
    {
        const double input = 0.5 * (left + right);
        return {wet * channel(0, input), wet * channel(1, input)};
    }

  private:
    struct Comb {
        std::vector<double> line;
        std::size_t position = 0;
        double damped = 0.0;
    };
    struct AllPass {
        std::vector<double> line;
        std::size_t position = 0;
    };
    static constexpr double feedback = 0.8;
    static constexpr double damping = 0.35;
    static constexpr double wet = 0.12;

    double channel(std::size_t index, double input)
    {
        double sum = 0.0;
        for (Comb& comb : combs_[index]) {
            const double out = comb.line[comb.position];
            comb.damped = out * (1.0 - damping) + comb.damped * damping;
            comb.line[comb.position] = input + comb.damped * feedback;
            comb.position = (comb.position + 1) % comb.line.size();
            sum += out;
        }
        for (AllPass& allpass : allpasses_[index]) {
            const double delayed = allpass.line[allpass.position];
            allpass.line[allpass.position] = sum + 0.5 * delayed;
            allpass.position = (allpass.position + 1) % allpass.line.size();
            sum = delayed - 0.5 * sum;
        }
        return sum;
    }

    std::array<std::array<Comb, 4>, 2> combs_{};
    std::array<std::array<AllPass, 2>, 2> allpasses_{};
};

// One struck bell on A5 where the melody first comes in, at bar 9. It sounds 0.025 beats (10 ms,
// too little to hear) after the downbeat: its sharp onset makes the encoder code a few short
// blocks, and at this spot they bring the end of the last packet exactly to the end of the cycle.
void render_bell(Cycle& dry, Cycle& echo_send)
{
    constexpr double start_beat = 32.025;
    constexpr double attack_s = 0.002;
    constexpr double level = 0.05;
    constexpr double length_s = 3.0;
    const std::size_t start = beat_frame(start_beat);
    const std::size_t length = static_cast<std::size_t>(length_s * rate);
    const double frequency = note_hz(81);
    for (std::size_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double phase = 2.0 * pi * frequency * t;
        // An inharmonic modulator (3.5 times the note) gives the metallic partials.
        const double index = 1.5 * decay(t, 0.4);
        const double tone = std::sin(phase + index * std::sin(3.5 * phase));
        const double envelope =
            smooth_rise(t / attack_s) * decay(t, 0.9) * (1.0 - smooth_rise((t - 2.5) / 0.5));
        const double value = level * envelope * tone;
        dry.add(start + i, 0.5 * value, 0.5 * value);
        echo_send.add(start + i, 0.5 * value, 0.5 * value);
    }
}

} // namespace

StereoBuffer render_music()
{
    const std::vector<Chord> progression = chords();
    Cycle mix;
    Cycle echo_send;
    render_pads(mix, progression);
    render_bass(mix, bass_line(progression));
    render_melody(mix, echo_send, melody());
    render_arpeggio(mix, echo_send, arpeggio(progression));
    render_bell(mix, echo_send);

    PingPongEcho echo;
    process_cyclically(echo_send, mix, echo);
    Cycle reverb_send = mix;
    RoomReverb reverb;
    process_cyclically(reverb_send, mix, reverb);

    StereoBuffer cycle(music_rate, music_loop_frames);
    cycle.left = std::move(mix.left());
    cycle.right = std::move(mix.right());
    scale_to_peak(cycle, db_to_gain(-3.0));
    for (std::size_t i = 0; i < music_wrap_frames; ++i) {
        cycle.left.push_back(cycle.left[i]);
        cycle.right.push_back(cycle.right[i]);
    }
    return cycle;
}

} // namespace druvel::sounds
