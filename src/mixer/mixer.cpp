#include "mixer/mixer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace druvel::mixer {

namespace {

constexpr float sample_scale = 32767.0f;

// Saturating conversion of a floored sample: NaN gives silence, out-of-range values the limit.
std::int16_t saturate(float x)
{
    if (std::isnan(x)) return 0;
    if (x >= 32767.0f) return std::numeric_limits<std::int16_t>::max();
    if (x <= -32768.0f) return std::numeric_limits<std::int16_t>::min();
    return static_cast<std::int16_t>(x);
}

// Voices are summed with saturation: a loud overlap flattens instead of wrapping into a
// full-scale click.
std::int16_t add_saturating(std::int16_t a, std::int16_t b)
{
    const int sum = int{a} + int{b};
    if (sum > std::numeric_limits<std::int16_t>::max()) return std::numeric_limits<std::int16_t>::max();
    if (sum < std::numeric_limits<std::int16_t>::min()) return std::numeric_limits<std::int16_t>::min();
    return static_cast<std::int16_t>(sum);
}

} // namespace

VoiceId Mixer::play(const Sound& sound, float volume, bool looping)
{
    Voice voice{sound, 0, volume, looping};
    const VoiceId id = next_id_.fetch_add(1);
    std::lock_guard guard(lock_);
    voices_.insert_or_assign(id, std::move(voice));
    return id;
}

void Mixer::set_volume(VoiceId id, float volume)
{
    std::lock_guard guard(lock_);
    if (auto it = voices_.find(id); it != voices_.end()) it->second.volume = volume;
}

void Mixer::set_looping(VoiceId id, bool looping)
{
    std::lock_guard guard(lock_);
    if (auto it = voices_.find(id); it != voices_.end()) it->second.looping = looping;
}

void Mixer::mix(std::span<std::int16_t> out)
{
    const std::uint64_t n = out.size();
    std::lock_guard guard(lock_);
    std::vector<VoiceId> ended;
    for (auto& [id, voice] : voices_) {
        const std::span<const std::int16_t> samples = voice.sound.samples();
        const std::uint64_t length = samples.size();
        // A sound without samples has nothing to play, looping or not: it ends in this pass.
        if (length == 0) {
            ended.push_back(id);
            continue;
        }
        const std::uint64_t available = voice.looping ? n : length - voice.position;
        const std::uint64_t count = std::min(available, n);
        for (std::uint64_t i = 0; i < count; ++i) {
            const float s = samples[(voice.position + i) % length];
            const float x = std::floor(((s / sample_scale) * voice.volume) * sample_scale);
            out[i] = add_saturating(out[i], saturate(x));
        }
        if (available > n || voice.looping) {
            voice.position = (voice.position + n) % length;
        } else {
            ended.push_back(id);
        }
    }
    while (!ended.empty()) {
        voices_.erase(ended.back());
        ended.pop_back();
    }
}

std::optional<Voice> Mixer::voice(VoiceId id) const
{
    std::lock_guard guard(lock_);
    if (auto it = voices_.find(id); it != voices_.end()) return it->second;
    return std::nullopt;
}

std::size_t Mixer::voice_count() const
{
    std::lock_guard guard(lock_);
    return voices_.size();
}

} // namespace druvel::mixer
