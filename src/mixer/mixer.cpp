#include "mixer/mixer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define DRUVEL_MIX_SSE2 1
#include <emmintrin.h>
#else
#define DRUVEL_MIX_SSE2 0
#endif

namespace druvel::mixer {

namespace {

constexpr float sample_scale = 32767.0f;

// A pass is summed in pieces of this many samples, so that the 32-bit sums stay in the
// processor's nearest cache and need no storage beyond 4 KiB of the audio thread's stack.
constexpr std::size_t piece_samples = 1024;
using Sums = std::array<std::int32_t, piece_samples>;

// One voice's contribution to one output sample: scaled in single precision in exactly this
// order, floored, and saturated to 16 bits (not-a-number gives silence).
std::int32_t contribution(std::int16_t sample, float volume)
{
    const float s = sample;
    const float x = std::floor(((s / sample_scale) * volume) * sample_scale);
    if (std::isnan(x)) return 0;
    if (x >= 32767.0f) return std::numeric_limits<std::int16_t>::max();
    if (x <= -32768.0f) return std::numeric_limits<std::int16_t>::min();
    return static_cast<std::int32_t>(x);
}

#if DRUVEL_MIX_SSE2
// contribution() for four samples at once, bit for bit. The same division and products are
// rounded the same way; the differences are in the floor and the saturation:
// - not-a-number is masked to +0.0 first, which floors to 0, as the scalar rule gives;
// - the product is clamped to [−32768, 32767] before flooring: for a value above 32767 (or below
//   −32768, infinities included) both orders give the limit, and inside the range the clamp
//   changes nothing;
// - in that range truncation is exact, and truncation minus one where it lies above the value is
//   the floor (no roundps before SSE4.1).
__m128i contribution4(__m128i samples, __m128 volume)
{
    const __m128 scale = _mm_set1_ps(sample_scale);
    const __m128 s = _mm_cvtepi32_ps(samples);
    __m128 x = _mm_mul_ps(_mm_mul_ps(_mm_div_ps(s, scale), volume), scale);
    x = _mm_and_ps(x, _mm_cmpord_ps(x, x));
    x = _mm_min_ps(_mm_max_ps(x, _mm_set1_ps(-32768.0f)), _mm_set1_ps(32767.0f));
    const __m128i truncated = _mm_cvttps_epi32(x);
    const __m128 above = _mm_cmpgt_ps(_mm_cvtepi32_ps(truncated), x);
    return _mm_add_epi32(truncated, _mm_castps_si128(above)); // the mask is −1 where above
}

// The eight 16-bit samples at `from`, widened to two groups of four 32-bit ones.
void widen8(const std::int16_t* from, __m128i& low, __m128i& high)
{
    const __m128i packed = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    low = _mm_srai_epi32(_mm_unpacklo_epi16(packed, packed), 16);
    high = _mm_srai_epi32(_mm_unpackhi_epi16(packed, packed), 16);
}

void add4(std::int32_t* sums, __m128i value)
{
    __m128i* at = reinterpret_cast<__m128i*>(sums);
    _mm_storeu_si128(at, _mm_add_epi32(_mm_loadu_si128(at), value));
}
#endif

// Adds `count` consecutive samples of a sound, starting at `samples`, into `sums`.
void add_run(std::int32_t* sums, const std::int16_t* samples, std::size_t count, float volume)
{
    if (volume == 0.0f) {
        // ±0 times any sample is a signed zero, which floors to 0: nothing to add.
        return;
    }
    std::size_t i = 0;
    if (volume == 1.0f) {
        // At unit volume every sample from −32768 to 32767 comes back unchanged (the tests go
        // through all of them).
        for (; i < count; ++i)
            sums[i] += samples[i];
        return;
    }
#if DRUVEL_MIX_SSE2
    const __m128 gain = _mm_set1_ps(volume);
    for (; i + 8 <= count; i += 8) {
        __m128i low;
        __m128i high;
        widen8(samples + i, low, high);
        add4(sums + i, contribution4(low, gain));
        add4(sums + i + 4, contribution4(high, gain));
    }
#endif
    for (; i < count; ++i)
        sums[i] += contribution(samples[i], volume);
}

// Starts the sums of a piece from what `out` already holds.
void load_sums(Sums& sums, const std::int16_t* out, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        sums[i] = out[i];
}

// Writes the sums back, each clamped once to −32768..32767.
void store_clamped(std::int16_t* out, const Sums& sums, std::size_t count)
{
    std::size_t i = 0;
#if DRUVEL_MIX_SSE2
    for (; i + 8 <= count; i += 8) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums.data() + i));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums.data() + i + 4));
        // packs saturates each 32-bit sum to the signed 16-bit range: exactly the clamp.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(low, high));
    }
#endif
    for (; i < count; ++i)
        out[i] = static_cast<std::int16_t>(std::clamp<std::int32_t>(sums[i], -32768, 32767));
}

// Samples of a voice in this pass: all n when looping, else what is left of its sound, at most n.
std::uint64_t pass_count(const Voice& voice, std::uint64_t n)
{
    const std::uint64_t length = voice.sound.size();
    if (length == 0) return 0; // a sound without samples ends at the next pass, looping or not
    const std::uint64_t available = voice.looping ? n : length - voice.position;
    return std::min(available, n);
}

// Adds output samples [first, end) of a voice's pass into `sums` (whose element 0 is output
// sample `first`). Output sample i is the sound's sample (position + i) mod L: the run is cut
// where it wraps, with one remainder per piece instead of one per sample.
void add_voice(Sums& sums, const Voice& voice, std::uint64_t first, std::uint64_t end)
{
    const std::span<const std::int16_t> samples = voice.sound.samples();
    const std::uint64_t length = samples.size();
    std::uint64_t index = (voice.position + first) % length;
    for (std::uint64_t i = first; i < end;) {
        const std::uint64_t run = std::min(end - i, length - index);
        add_run(sums.data() + (i - first), samples.data() + index, run, voice.volume);
        i += run;
        index += run;
        if (index == length) index = 0;
    }
}

} // namespace

Mixer::Mixer()
{
    voices_.reserve(reserved_voices);
}

VoiceId Mixer::play(const Sound& sound, float volume, bool looping)
{
    Voice voice{sound, 0, volume, looping};
    const VoiceId id = next_id_.fetch_add(1);
    std::lock_guard guard(lock_);
    // Ids are unique, so there is never an entry to replace. Growing the table, should the game
    // ever play more voices at once than it has room for, happens here, on the game thread.
    voices_.push_back({id, std::move(voice)});
    return id;
}

void Mixer::set_volume(VoiceId id, float volume)
{
    std::lock_guard guard(lock_);
    if (const auto entry = std::ranges::find(voices_, id, &Entry::id); entry != voices_.end())
        entry->voice.volume = volume;
}

void Mixer::set_looping(VoiceId id, bool looping)
{
    std::lock_guard guard(lock_);
    if (const auto entry = std::ranges::find(voices_, id, &Entry::id); entry != voices_.end())
        entry->voice.looping = looping;
}

void Mixer::mix(std::span<std::int16_t> out)
{
    const std::uint64_t n = out.size();
    std::lock_guard guard(lock_);
    if (!voices_.empty()) {
        Sums sums;
        for (std::uint64_t first = 0; first < n; first += piece_samples) {
            const std::uint64_t end = std::min<std::uint64_t>(first + piece_samples, n);
            load_sums(sums, out.data() + first, end - first);
            for (const Entry& entry : voices_) {
                const std::uint64_t count = pass_count(entry.voice, n);
                if (count > first) add_voice(sums, entry.voice, first, std::min(count, end));
            }
            store_clamped(out.data() + first, sums, end - first);
        }
    }
    // Advance the survivors; an ended voice's place is taken by the last entry, which has been
    // visited already when walking backwards.
    for (std::size_t k = voices_.size(); k-- > 0;) {
        Voice& voice = voices_[k].voice;
        const std::uint64_t length = voice.sound.size();
        const bool stays = length > 0 && (voice.looping || length - voice.position > n);
        if (stays) {
            voice.position = (voice.position + n) % length;
        } else {
            if (k + 1 != voices_.size()) voices_[k] = std::move(voices_.back());
            voices_.pop_back();
        }
    }
}

std::optional<Voice> Mixer::voice(VoiceId id) const
{
    std::lock_guard guard(lock_);
    if (const auto entry = std::ranges::find(voices_, id, &Entry::id); entry != voices_.end())
        return entry->voice;
    return std::nullopt;
}

std::size_t Mixer::voice_count() const
{
    std::lock_guard guard(lock_);
    return voices_.size();
}

} // namespace druvel::mixer
