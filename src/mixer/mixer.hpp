// The mixer: the one meeting point of the game thread, which starts voices and changes their
// volume and looping, and the audio thread, which mixes every playing voice into each device
// buffer. The voice table sits behind one lock; ids come from an atomic counter.
#pragma once

#include "mixer/sound.hpp"

#include <atomic>
#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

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
    // Decodes a whole Ogg Vorbis stream held in memory. Uses no mixer state.
    static std::expected<Sound, std::string> load(std::span<const std::uint8_t> bytes);

    // Starts a voice at the sound's first sample. Ids count up from 0 and are never reused.
    VoiceId play(const Sound& sound, float volume, bool looping);
    // Both do nothing for an id whose voice has ended or never existed.
    void set_volume(VoiceId id, float volume);
    void set_looping(VoiceId id, bool looping);

    // Adds every voice into `out` (which the caller has zeroed or filled), advances the voices
    // and retires those that delivered their last sample.
    void mix(std::span<std::int16_t> out);

    // A copy of a voice's state, for inspection; empty once the voice has ended.
    std::optional<Voice> voice(VoiceId id) const;
    std::size_t voice_count() const;

private:
    mutable std::mutex lock_;
    std::unordered_map<VoiceId, Voice> voices_;
    std::atomic<VoiceId> next_id_{0};
};

} // namespace druvel::mixer
