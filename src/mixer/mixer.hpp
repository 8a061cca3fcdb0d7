// The mixer: the one meeting point of the game thread, which starts voices and changes their
// volume and looping, and the audio thread, which mixes every playing voice into each device
// buffer. The voice table sits behind one lock; ids come from an atomic counter.
//
// A pass sums every voice into 32 bits and clamps once, so the order of the voices never shows.
// It neither allocates nor frees memory: the table is a vector whose storage only `play` grows
// (on the game thread), and an ended voice is swapped out in place. Removing a voice drops its
// handle to the sound; the samples are freed inside the pass only when that voice held the last
// handle, which the game never lets happen (it keeps its effects, and the music loops forever).
#pragma once

#include "mixer/sound.hpp"

#include <atomic>
#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace druvel::mixer {

using VoiceId = std::uint64_t;

struct Voice {
    Sound sound;
    std::uint64_t position = 0; // next sample index into the interleaved samples
    float volume = 1.0f;
    bool looping = false;
};

class Mixer {
  public:
    // Room for this many voices is made at once, so that ordinary play never grows the table.
    static constexpr std::size_t reserved_voices = 64;

    Mixer();

    // Decodes a whole Ogg Vorbis stream held in memory. Uses no mixer state.
    static std::expected<Sound, std::string> load(std::span<const std::uint8_t> bytes);

    // Starts a voice at the sound's first sample. Ids count up from 0 and are never reused.
    VoiceId play(const Sound& sound, float volume, bool looping);
    // Both do nothing for an id whose voice has ended or never existed.
    void set_volume(VoiceId id, float volume);
    void set_looping(VoiceId id, bool looping);

    // Adds every voice into `out` (which the caller has zeroed or filled), advances the voices
    // and retires those that delivered their last sample. Each output sample is what `out` held
    // plus every voice's contribution, summed in 32 bits and clamped once to the 16-bit range.
    // (The 32-bit sum cannot overflow with fewer than 65536 voices.)
    void mix(std::span<std::int16_t> out);

    // A copy of a voice's state, for inspection; empty once the voice has ended.
    std::optional<Voice> voice(VoiceId id) const;
    std::size_t voice_count() const;

  private:
    struct Entry {
        VoiceId id = 0;
        Voice voice;
    };

    mutable std::mutex lock_;
    std::vector<Entry> voices_; // in no meaningful order: an ended voice's place takes the last one
    std::atomic<VoiceId> next_id_{0};
};

} // namespace druvel::mixer
