// Decoding a whole Ogg Vorbis stream held in memory into one sound: every frame the audio packets
// yield, interleaved by channel and rounded to 16 bits.
#include "mixer/mixer.hpp"
#include "mixer/vorbis_decoder.hpp"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define DRUVEL_LOAD_SSE2 1
#include <emmintrin.h>
#else
#define DRUVEL_LOAD_SSE2 0
#endif

namespace druvel::mixer {

namespace {

// Rounds the decoder's float output (full scale ±1.0) to the nearest 16-bit sample, halves to
// even, clamped; not-a-number gives 0.
std::int16_t to_pcm16(float sample)
{
    const float scaled = std::nearbyint(sample * 32768.0f);
    if (std::isnan(scaled)) return 0;
    if (scaled >= 32767.0f) return 32767;
    if (scaled <= -32768.0f) return -32768;
    return static_cast<std::int16_t>(scaled);
}

#if DRUVEL_LOAD_SSE2
// to_pcm16() for eight samples at once, bit for bit: not-a-number is masked to +0.0, the product
// clamped to [−32768, 32767] (rounding inside the range then stays inside it, and outside it both
// orders give the limit), and cvtps2dq rounds in the current rounding mode as nearbyint does.
__m128i to_pcm16x8(const float* from)
{
    const auto round4 = [](__m128 x) {
        x = _mm_mul_ps(x, _mm_set1_ps(32768.0f));
        x = _mm_and_ps(x, _mm_cmpord_ps(x, x));
        x = _mm_min_ps(_mm_max_ps(x, _mm_set1_ps(-32768.0f)), _mm_set1_ps(32767.0f));
        return _mm_cvtps_epi32(x);
    };
    return _mm_packs_epi32(round4(_mm_loadu_ps(from)), round4(_mm_loadu_ps(from + 4)));
}

void store8(std::int16_t* to, __m128i samples)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), samples);
}
#endif

// Writes `frames` frames of planar channels to `to` interleaved: frame by frame, channel by channel.
void interleave_pcm16(const float* const* channels, std::size_t channel_count, std::size_t frames,
                      std::int16_t* to)
{
    std::size_t frame = 0;
#if DRUVEL_LOAD_SSE2
    if (channel_count == 2) {
        for (; frame + 8 <= frames; frame += 8) {
            const __m128i left = to_pcm16x8(channels[0] + frame);
            const __m128i right = to_pcm16x8(channels[1] + frame);
            store8(to + 2 * frame, _mm_unpacklo_epi16(left, right));
            store8(to + 2 * frame + 8, _mm_unpackhi_epi16(left, right));
        }
    } else if (channel_count == 1) {
        for (; frame + 8 <= frames; frame += 8)
            store8(to + frame, to_pcm16x8(channels[0] + frame));
    }
#endif
    for (; frame < frames; ++frame) {
        for (std::size_t channel = 0; channel < channel_count; ++channel)
            to[frame * channel_count + channel] = to_pcm16(channels[channel][frame]);
    }
}

// Room for the samples the stream states it holds, plus the most that its last packet can reach
// beyond that. A stream that states nothing, or far more than its bytes could plausibly carry,
// grows as it decodes instead.
std::size_t expected_samples(std::span<const std::uint8_t> bytes)
{
    constexpr std::size_t most_samples_per_byte = 128; // about ten times the music's own
    const std::optional<StatedLength> stated = read_stated_length(bytes);
    if (!stated || stated->final_granule < 0 || stated->channels == 0) return 0;
    const auto channels = static_cast<std::size_t>(stated->channels);
    const std::size_t frames = std::min(static_cast<std::size_t>(stated->final_granule) +
                                            static_cast<std::size_t>(stated->long_block),
                                        bytes.size() * most_samples_per_byte / channels);
    return frames * channels;
}

} // namespace

std::expected<Sound, std::string> Mixer::load(std::span<const std::uint8_t> bytes)
{
    // The room for the samples is made before the decoder sets up its tables, so that the one
    // large block does not land among the decoder's small ones.
    std::vector<std::int16_t> samples;
    samples.reserve(expected_samples(bytes));
    auto decoder = VorbisDecoder::open(bytes);
    if (!decoder) return std::unexpected(decoder.error());
    const auto channels = static_cast<std::size_t>(decoder->format().channels);
    for (;;) {
        auto packet = decoder->next();
        if (!packet) return std::unexpected(packet.error());
        if (!*packet) break;
        // A packet that yields nothing (the first audio packet) appends nothing.
        const auto frames = static_cast<std::size_t>((*packet)->frames);
        const std::size_t end = samples.size();
        samples.resize(end + frames * channels); // within the room made above, for the built-in streams
        interleave_pcm16((*packet)->channels, channels, frames, samples.data() + end);
    }
    return Sound(std::move(samples));
}

} // namespace druvel::mixer
