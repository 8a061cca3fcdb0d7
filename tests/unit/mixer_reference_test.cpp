// The mixer against the plain reading of its rule, written here sample by sample: scale in single
// precision, floor, saturate each voice, add everything in 32 bits, clamp once, wrap looping voices
// with a remainder on every sample. The mixer cuts passes into pieces and runs, takes shortcuts at
// volumes 0 and 1 and works on several samples at once; none of that may change a single sample.
#include "mixer/mixer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

namespace druvel::mixer {
namespace {

std::int32_t reference_contribution(std::int16_t sample, float volume)
{
    const float s = static_cast<float>(sample);
    const float x = std::floor(((s / 32767.0f) * volume) * 32767.0f);
    if (std::isnan(x)) return 0;
    if (x > 32767.0f) return 32767;
    if (x < -32768.0f) return -32768;
    return static_cast<std::int32_t>(x);
}

struct ReferenceVoice {
    VoiceId id = 0;
    std::vector<std::int16_t> samples;
    std::uint64_t position = 0;
    float volume = 1.0f;
    bool looping = false;
};

// One pass of the rule over `voices`; ended voices are dropped.
void reference_mix(std::vector<ReferenceVoice>& voices, std::vector<std::int16_t>& out)
{
    const std::uint64_t n = out.size();
    std::vector<std::int32_t> sums(out.begin(), out.end());
    std::vector<ReferenceVoice> survivors;
    for (ReferenceVoice& voice : voices) {
        const std::uint64_t length = voice.samples.size();
        if (length == 0) continue;
        const std::uint64_t available = voice.looping ? n : length - voice.position;
        const std::uint64_t count = std::min(available, n);
        for (std::uint64_t i = 0; i < count; ++i)
            sums[i] += reference_contribution(voice.samples[(voice.position + i) % length], voice.volume);
        if (available > n || voice.looping) {
            voice.position = (voice.position + n) % length;
            survivors.push_back(voice);
        }
    }
    for (std::uint64_t i = 0; i < n; ++i)
        out[i] = static_cast<std::int16_t>(std::clamp(sums[i], -32768, 32767));
    voices = std::move(survivors);
}

// Volumes whose arithmetic has edges: signed zeros, unit, halves and doubles, values whose products
// round differently, negative, tiny (subnormal products), huge, infinite and not-a-number.
const std::vector<float> volumes_of_note = {0.0f,
                                            -0.0f,
                                            1.0f,
                                            0.5f,
                                            2.0f,
                                            0.25f,
                                            1.0f / 3.0f,
                                            0.7f,
                                            0.99999994f,
                                            1.0000001f,
                                            1.5f,
                                            3.7f,
                                            -1.0f,
                                            -0.5f,
                                            -2.3f,
                                            1e-30f,
                                            1e-40f,
                                            65536.0f,
                                            3.0e38f,
                                            -3.0e38f,
                                            std::numeric_limits<float>::infinity(),
                                            -std::numeric_limits<float>::infinity(),
                                            std::numeric_limits<float>::quiet_NaN(),
                                            std::numeric_limits<float>::denorm_min()};

TEST(MixerReference, EverySampleAtEveryVolumeOfNote)
{
    std::vector<std::int16_t> every(65536);
    std::iota(every.begin(), every.end(), std::numeric_limits<std::int16_t>::min());
    const Sound sound(every);
    for (const float volume : volumes_of_note) {
        SCOPED_TRACE(volume);
        Mixer mixer;
        mixer.play(sound, volume, false);
        std::vector<std::int16_t> out(every.size(), 0);
        mixer.mix(out);
        for (std::size_t i = 0; i < every.size(); ++i)
            ASSERT_EQ(out[i], reference_contribution(every[i], volume)) << "sample " << every[i];
    }
}

// Unit volume may add the samples as they are only because the rule gives them back unchanged.
TEST(MixerReference, UnitVolumeGivesBackEverySample)
{
    for (int s = -32768; s <= 32767; ++s)
        ASSERT_EQ(reference_contribution(static_cast<std::int16_t>(s), 1.0f), s);
}

// Many voices of many lengths, started, changed and ended between passes of many lengths, with
// output buffers that already hold something: every pass gives exactly the reference's samples
// and leaves the same voices at the same places.
TEST(MixerReference, RandomVoicesAndPassesAgreeSampleForSample)
{
    for (const std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const auto uniform = [&](std::uint64_t low, std::uint64_t high) {
            return std::uniform_int_distribution<std::uint64_t>(low, high)(random);
        };
        const auto volume = [&] {
            if (uniform(0, 2) == 0) return std::uniform_real_distribution<float>(-4.0f, 4.0f)(random);
            return volumes_of_note[uniform(0, volumes_of_note.size() - 1)];
        };
        const auto sample = [&] {
            // Full-scale ends often, so that sums and clamps are exercised.
            switch (uniform(0, 5)) {
            case 0:
                return std::int16_t{32767};
            case 1:
                return std::int16_t{-32768};
            default:
                return static_cast<std::int16_t>(uniform(0, 65535) - 32768);
            }
        };
        const auto length = [&]() -> std::size_t {
            switch (uniform(0, 4)) {
            case 0:
                return uniform(0, 9); // much shorter than a pass; 0 included
            case 1:
                return uniform(10, 300);
            default:
                return uniform(301, 6000);
            }
        };

        Mixer mixer;
        std::vector<ReferenceVoice> reference;
        std::vector<Sound> sounds;
        for (int pass = 0; pass < 60; ++pass) {
            // Start a few voices, change a few.
            for (std::uint64_t k = uniform(0, 4); k > 0; --k) {
                std::vector<std::int16_t> samples(length());
                std::generate(samples.begin(), samples.end(), sample);
                ReferenceVoice voice{0, samples, 0, volume(), uniform(0, 1) == 0};
                sounds.emplace_back(samples);
                voice.id = mixer.play(sounds.back(), voice.volume, voice.looping);
                reference.push_back(std::move(voice));
            }
            for (ReferenceVoice& voice : reference) {
                if (uniform(0, 9) == 0) {
                    voice.volume = volume();
                    mixer.set_volume(voice.id, voice.volume);
                }
                if (uniform(0, 9) == 0) {
                    voice.looping = !voice.looping;
                    mixer.set_looping(voice.id, voice.looping);
                }
            }

            // Passes of every size: empty, shorter than the sums' vector width, around the
            // mixer's piece of 1024, and several pieces long.
            const std::uint64_t n = uniform(0, 3) == 0 ? uniform(0, 17) : uniform(18, 4500);
            std::vector<std::int16_t> out(n);
            std::generate(out.begin(), out.end(), [&] { return uniform(0, 3) == 0 ? sample() : 0; });
            std::vector<std::int16_t> expected = out;
            mixer.mix(out);
            reference_mix(reference, expected);
            ASSERT_EQ(out, expected) << "pass " << pass << " of " << n << " samples";

            ASSERT_EQ(mixer.voice_count(), reference.size()) << "pass " << pass;
            for (const ReferenceVoice& voice : reference) {
                const std::optional<Voice> state = mixer.voice(voice.id);
                ASSERT_TRUE(state.has_value()) << "voice " << voice.id;
                EXPECT_EQ(state->position, voice.position) << "voice " << voice.id;
            }
        }
    }
}

} // namespace
} // namespace druvel::mixer
