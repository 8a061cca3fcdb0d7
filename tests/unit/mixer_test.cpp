/*
 * Checks the mixer with small cases worked out by hand: ids, the arithmetic of one sample, the sum
 * of several voices, the advance and end of a voice over passes, and use from two threads. The
 * common pattern is to play a sound, call mix on a buffer and compare the buffer or the state that
 * voice() reports. mix adds to what the buffer already holds, so its starting content is part of
 * the expected result. A voice advances by the length of the pass, and one that does not loop is
 * gone after the pass that reaches its end.
 */
#include "mixer/mixer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <thread>
#include <vector>

namespace druvel::mixer {
namespace {

// Output samples that a voice does not reach keep this value, so untouched samples show.
constexpr std::int16_t untouched = 7;

// A sound whose sample i is first + i: every position of a pass can be told apart.
Sound ramp(std::size_t length, std::int16_t first = 1)
{
    std::vector<std::int16_t> samples(length);
    // The values stay within 16 bits only while first + length - 1 is at most 32767; the longest
    // ramp here ends at 1024.
    std::iota(samples.begin(), samples.end(), first);
    return Sound(std::move(samples));
}

TEST(MixerIds, CountUpFromZeroWhicheverThreadPlays)
{
    Mixer mixer;
    const Sound sound(std::vector<std::int16_t>{1, 2, 3});
    EXPECT_EQ(mixer.play(sound, 1.0f, false), 0u);
    VoiceId from_other_thread = 0;
    // join() returns before the id is read, so the plain variable needs no lock and the three
    // calls to play have a fixed order.
    std::thread([&] { from_other_thread = mixer.play(sound, 1.0f, false); }).join();
    EXPECT_EQ(from_other_thread, 1u);
    EXPECT_EQ(mixer.play(sound, 1.0f, false), 2u);
}

TEST(MixerArithmetic, UnitVolumeReproducesEverySample)
{
    std::vector<std::int16_t> every(65536);
    // Covers -32768 to 32767, all 65536 values of the type, so sample i is i - 32768.
    std::iota(every.begin(), every.end(), std::numeric_limits<std::int16_t>::min());
    Mixer mixer;
    // The temporary Sound is gone before mix runs, so the voice itself has to keep the samples
    // alive.
    mixer.play(Sound(every), 1.0f, false);
    std::vector<std::int16_t> out(every.size(), 0);
    mixer.mix(out);
    EXPECT_EQ(out, every);
}

struct ContributionCase {
    std::int16_t sample;
    float volume;
    std::int16_t expected;
};

void PrintTo(const ContributionCase& c, std::ostream* os)
{
    *os << c.sample << " at volume " << c.volume << " -> " << c.expected;
}

class MixerContribution : public testing::TestWithParam<ContributionCase> {};

TEST_P(MixerContribution, ScalesFloorsAndSaturatesOneSample)
{
    const ContributionCase c = GetParam();
    Mixer mixer;
    mixer.play(Sound(std::vector<std::int16_t>{c.sample}), c.volume, false);
    // One sample over a zero buffer: what mix leaves in out[0] is the voice's contribution and
    // nothing else.
    std::vector<std::int16_t> out(1, 0);
    mixer.mix(out);
    EXPECT_EQ(out[0], c.expected);
}

constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float not_a_number = std::numeric_limits<float>::quiet_NaN();

// Traced through: -3 * 0.5 is -1.5, which floors to -2, while truncation would give -1. At volume
// 2, 20000 becomes 40000 and is clamped to 32767, whereas 16383 becomes 32766 and -16384 becomes
// -32768, which both still fit.
INSTANTIATE_TEST_SUITE_P(Samples, MixerContribution,
                         testing::Values(
                             // Half volume floors towards minus infinity, not towards zero.
                             ContributionCase{3, 0.5f, 1}, ContributionCase{-3, 0.5f, -2},
                             ContributionCase{32767, 0.5f, 16383}, ContributionCase{-32768, 0.5f, -16384},
                             ContributionCase{1, 0.5f, 0}, ContributionCase{-1, 0.5f, -1},
                             // Above unit volume each voice is clamped to the 16-bit range on its own.
                             ContributionCase{20000, 2.0f, 32767}, ContributionCase{-20000, 2.0f, -32768},
                             ContributionCase{16383, 2.0f, 32766}, ContributionCase{-16384, 2.0f, -32768},
                             ContributionCase{12345, 0.0f, 0}, ContributionCase{1, infinity, 32767},
                             ContributionCase{-1, infinity, -32768},
                             // Not-a-number (0 × infinity, or a NaN volume) contributes silence.
                             ContributionCase{0, infinity, 0}, ContributionCase{-32768, not_a_number, 0}));

struct SumCase {
    // Counts as one more term of the sum and is clamped together with the voices: 32000 + 1000
    // gives 32767.
    std::int16_t already_in_out;
    std::vector<std::int16_t> voice_samples; // one single-sample voice each, at unit volume
    std::int16_t expected;
};

void PrintTo(const SumCase& c, std::ostream* os)
{
    *os << c.already_in_out;
    for (const auto s : c.voice_samples)
        *os << " + " << s;
    *os << " -> " << c.expected;
}

class MixerSum : public testing::TestWithParam<SumCase> {};

// Every order in which the voices can be started gives the same sum, clamped once.
TEST_P(MixerSum, SaturatesOnceWhateverTheOrderOfTheVoices)
{
    const SumCase c = GetParam();
    std::vector<std::int16_t> order = c.voice_samples;
    // next_permutation steps upwards and returns false after the last order, so only a sorted
    // start visits them all. Equal samples are not told apart: {30000, 30000, -30000} has three
    // orders, not six.
    std::sort(order.begin(), order.end());
    do {
        // A new mixer for each order keeps voices and positions of the previous one out of the
        // sum.
        Mixer mixer;
        for (const auto s : order)
            mixer.play(Sound(std::vector<std::int16_t>{s}), 1.0f, false);
        std::vector<std::int16_t> out(1, c.already_in_out);
        mixer.mix(out);
        EXPECT_EQ(out[0], c.expected) << testing::PrintToString(order);
    } while (std::next_permutation(order.begin(), order.end()));
}

// The last case needs the exact sum of four full-scale terms: 32767 + 32767 - 32768 - 32768 is -2.
// Clamping after the first two would lose 32767 and give a different result.
INSTANTIATE_TEST_SUITE_P(Voices, MixerSum,
                         testing::Values(SumCase{0, {30000, 30000}, 32767},
                                         SumCase{0, {-30000, -30000}, -32768}, SumCase{0, {30000, -30000}, 0},
                                         SumCase{0, {32767, 1}, 32767}, SumCase{0, {32766, 1}, 32767},
                                         SumCase{32000, {1000}, 32767}, SumCase{-32000, {-1000}, -32768},
                                         SumCase{100, {-30}, 70},
                                         // Clamping voice by voice would give 2767 in some orders.
                                         SumCase{0, {30000, 30000, -30000}, 30000},
                                         SumCase{-30000, {-30000, 30000, 30000}, 0},
                                         SumCase{32767, {32767, -32768, -32768}, -2}));

struct PassCase {
    const char* name;
    std::size_t sound_length;
    // Has to be below sound_length: a voice that does not loop would already have ended there, and
    // a looping one would have wrapped to a smaller position.
    std::uint64_t start_position; // reached by earlier passes of the given length
    bool looping;
    std::size_t buffer_length;
    std::size_t expected_filled; // output samples the voice reaches in the pass under test
    bool expected_ended;
    std::uint64_t expected_position; // when the voice stays
};

void PrintTo(const PassCase& c, std::ostream* os)
{
    *os << c.name;
}

class MixerPass : public testing::TestWithParam<PassCase> {};

// Brings the voice to its start position with a separate pass, then runs the pass under test over
// a buffer of marker values. That shows in one comparison which samples were reached, with which
// part of the sound, and that the rest was left alone.
TEST_P(MixerPass, FillsAdvancesAndRetires)
{
    const PassCase c = GetParam();
    const Sound sound = ramp(c.sound_length);
    Mixer mixer;
    const VoiceId id = mixer.play(sound, 1.0f, c.looping);
    if (c.start_position > 0) {
        // The lead-in goes to a buffer of its own, so the samples it collects do not disturb the
        // one compared below.
        std::vector<std::int16_t> lead_in(c.start_position, 0);
        mixer.mix(lead_in);
        ASSERT_EQ(mixer.voice(id)->position, c.start_position);
    }

    std::vector<std::int16_t> out(c.buffer_length, untouched);
    mixer.mix(out);

    std::vector<std::int16_t> expected(c.buffer_length, untouched);
    // The remainder models the wrap. With length 300 and start 250, i = 49 takes the last sample,
    // 300, and i = 50 takes the first, 1, so out holds 307 and then 8. For an empty sound
    // expected_filled is 0, so the remainder by zero is not evaluated.
    for (std::size_t i = 0; i < c.expected_filled; ++i) {
        expected[i] =
            static_cast<std::int16_t>(untouched + sound.samples()[(c.start_position + i) % c.sound_length]);
    }
    EXPECT_EQ(out, expected);
    const std::optional<Voice> voice = mixer.voice(id);
    EXPECT_EQ(!voice.has_value(), c.expected_ended);
    // A voice that has ended has no position; the cases that expect this carry 0 as filler.
    if (voice) {
        EXPECT_EQ(voice->position, c.expected_position);
    }
}

// The first three cases sit on both sides of the limit: a voice ends when the samples left are no
// more than the pass is long, and stays when one remains. For looping voices the position is the
// remainder: 1024 % 300 is 124, and (250 + 100) % 300 is 50.
INSTANTIATE_TEST_SUITE_P(
    Voices, MixerPass,
    testing::Values(PassCase{"ExactlyTheRestFillsAndEnds", 1000, 0, false, 1000, 1000, true, 0},
                    PassCase{"OneShortLeavesTheLastSampleAndEnds", 999, 0, false, 1000, 999, true, 0},
                    PassCase{"OneMoreStays", 1001, 0, false, 1000, 1000, false, 1000},
                    PassCase{"RestAfterEarlierPassEnds", 1000, 400, false, 600, 600, true, 0},
                    PassCase{"LoopingShortSoundRepeatsAndWraps", 300, 0, true, 1024, 1024, false, 124},
                    PassCase{"LoopingWrapsFromItsPosition", 300, 250, true, 100, 100, false, 50},
                    PassCase{"LoopingSoundOfBufferLengthReturnsToStart", 1024, 0, true, 1024, 1024, false, 0},
                    PassCase{"EmptySoundEndsAtTheNextPass", 0, 0, false, 16, 0, true, 0},
                    PassCase{"EmptyLoopingSoundEndsAtTheNextPass", 0, 0, true, 16, 0, true, 0}),
    [](const testing::TestParamInfo<PassCase>& pass) { return std::string(pass.param.name); });

TEST(MixerLooping, ClearedLoopPlaysOnToTheEndThenEnds)
{
    const Sound sound = ramp(1000);
    Mixer mixer;
    const VoiceId id = mixer.play(sound, 1.0f, true);
    std::vector<std::int16_t> first(100, 0);
    mixer.mix(first);
    mixer.set_looping(id, false);

    // 900 samples remain: the first pass of 450 delivers 100..549, the second exactly the rest
    // (550..999) and ends the voice, the third gets nothing.
    std::vector<std::int16_t> delivered;
    for (int pass = 0; pass < 3; ++pass) {
        // A fresh zero buffer for each pass, since mix would otherwise add the new samples to
        // those of the pass before.
        std::vector<std::int16_t> out(450, 0);
        mixer.mix(out);
        delivered.insert(delivered.end(), out.begin(), out.end());
    }
    std::vector<std::int16_t> expected(sound.samples().begin() + 100, sound.samples().end());
    // Pads the 900 remaining samples with zeros to the 1350 delivered, so the comparison also
    // proves the silence after the end.
    expected.resize(delivered.size(), 0);
    EXPECT_EQ(delivered, expected);
    EXPECT_FALSE(mixer.voice(id).has_value());
}

TEST(MixerLooping, SettingLoopAgainBeforeTheEndKeepsTheVoice)
{
    Mixer mixer;
    const VoiceId id = mixer.play(ramp(1000), 1.0f, true);
    mixer.set_looping(id, false);
    std::vector<std::int16_t> out(900, 0);
    // Without looping, 900 of 1000 samples leave 100 to play, so the voice survives this pass and
    // can still be set to loop. The next pass wraps: (900 + 900) % 1000 is 800.
    mixer.mix(out);
    mixer.set_looping(id, true);
    // The buffer is not cleared in between because only the position is checked.
    mixer.mix(out);
    ASSERT_TRUE(mixer.voice(id).has_value());
    EXPECT_EQ(mixer.voice(id)->position, 800u);
}

TEST(MixerVolume, SilencedVoiceKeepsItsPlace)
{
    const Sound sound = ramp(1000);
    Mixer mixer;
    const VoiceId id = mixer.play(sound, 1.0f, true);
    mixer.set_volume(id, 0.0f);
    std::vector<std::int16_t> out(300, 0);
    mixer.mix(out);
    EXPECT_EQ(out, std::vector<std::int16_t>(300, 0));

    mixer.set_volume(id, 1.0f);
    // The silent pass left zeros in out, so the buffer can be used again as it is. Samples 300 to
    // 599 are expected because the position moved on by 300 during the silence.
    mixer.mix(out);
    EXPECT_EQ(out, std::vector<std::int16_t>(sound.samples().begin() + 300, sound.samples().begin() + 600));
}

TEST(MixerVoices, UnknownIdsAreIgnored)
{
    Mixer mixer;
    const VoiceId ended = mixer.play(ramp(10), 1.0f, false);
    const VoiceId playing = mixer.play(ramp(100), 1.0f, false);
    // Ten samples are exactly the length of the first sound, so this pass ends it and leaves the
    // second one playing.
    std::vector<std::int16_t> out(10, 0);
    mixer.mix(out);
    ASSERT_FALSE(mixer.voice(ended).has_value());

    // Three kinds of unknown id: one whose voice has ended, the next one not yet given out, and
    // the largest possible value.
    for (const VoiceId id : {ended, VoiceId{2}, std::numeric_limits<VoiceId>::max()}) {
        mixer.set_volume(id, 0.0f);
        mixer.set_looping(id, true);
    }
    EXPECT_EQ(mixer.voice_count(), 1u);
    // The calls above asked for volume 0 and looping, so any call that reached the wrong voice
    // would show here.
    EXPECT_EQ(mixer.voice(playing)->volume, 1.0f);
    EXPECT_FALSE(mixer.voice(playing)->looping);
}

TEST(MixerVoices, NoVoicesLeaveTheBufferUnchanged)
{
    Mixer mixer;
    // Includes both ends of the 16-bit range, where a stray change or clamp would show first.
    std::vector<std::int16_t> out{-32768, -1, 0, 1, 32767};
    const std::vector<std::int16_t> before = out;
    mixer.mix(out);
    EXPECT_EQ(out, before);
}

TEST(MixerVoices, VoicesHoldTheirSoundUntilTheyEnd)
{
    Mixer mixer;
    const Sound sound = ramp(100);
    mixer.play(sound, 1.0f, false);
    mixer.play(sound, 1.0f, false);
    // One reference is the local sound and two belong to the voices. The pass of 100 samples ends
    // both voices, which must give their references back by the time mix returns.
    EXPECT_EQ(sound.use_count(), 3);
    std::vector<std::int16_t> out(100, 0);
    mixer.mix(out);
    EXPECT_EQ(sound.use_count(), 1);
}

// The game thread starts and changes voices while the audio thread mixes: ids stay unique and in
// order, every short voice is retired, and the looping voice has advanced by exactly the passes run.
TEST(MixerThreads, GameThreadPlaysWhileAudioThreadMixes)
{
    constexpr int short_voices = 5000;
    constexpr std::size_t buffer_length = 32; // short passes, so that many fall between calls
    // Two passes of 32 samples play a blip to its end unless its loop is switched on meanwhile.
    const Sound blip = ramp(64);
    const Sound music = ramp(100);
    Mixer mixer;
    const VoiceId music_voice = mixer.play(music, 0.5f, true);

    std::atomic<bool> game_done = false;
    // Written by the audio thread alone and read only after join(), so it need not be atomic.
    std::uint64_t passes = 0;
    std::thread audio([&] {
        std::vector<std::int16_t> out(buffer_length);
        // The flag keeps the thread running through moments when only the music plays; the count
        // then lets it finish the remaining blips. This ends only if no blip is left looping.
        while (!game_done || mixer.voice_count() > 1) {
            std::fill(out.begin(), out.end(), std::int16_t{0});
            mixer.mix(out);
            ++passes;
        }
    });

    std::vector<VoiceId> ids;
    for (int k = 0; k < short_voices; ++k) {
        ids.push_back(mixer.play(blip, 1.0f, false));
        // Runs of each call, so that passes also fall between calls of one kind.
        for (int j = 0; j < 8; ++j)
            mixer.set_volume(music_voice, j % 2 == 0 ? 0.0f : 0.5f);
        // The last step, j = 7, clears the loop, so no blip plays for ever and the audio thread
        // can stop. The index k / 2 falls further and further behind the newest id, so calls can
        // also meet voices that have already ended.
        for (int j = 0; j < 8; ++j)
            mixer.set_looping(ids[static_cast<std::size_t>(k / 2)], j % 2 == 0);
    }
    game_done = true;
    audio.join();

    std::vector<VoiceId> expected_ids(short_voices);
    // The ids start at 1 because the music voice took 0.
    std::iota(expected_ids.begin(), expected_ids.end(), VoiceId{1});
    EXPECT_EQ(ids, expected_ids);
    EXPECT_EQ(mixer.voice_count(), 1u);
    ASSERT_TRUE(mixer.voice(music_voice).has_value());
    // Volume changes do not affect the position, so the number of passes alone decides it: 10
    // passes would give 320 % 100, which is 20.
    EXPECT_EQ(mixer.voice(music_voice)->position, passes * buffer_length % music.size());
}

} // namespace
} // namespace druvel::mixer
