#include "platform/sdl/audio/fill_output.hpp"

#include "allocation_counter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

namespace druvel::platform {
namespace {

struct ConversionCase {
    std::int16_t sample;
    float expected;
};

void PrintTo(const ConversionCase& c, std::ostream* os)
{
    *os << c.sample << " -> " << c.expected;
}

class OutputSample : public testing::TestWithParam<ConversionCase> {};

TEST_P(OutputSample, NegativeHalfStepsBy32768PositiveBy32767)
{
    EXPECT_EQ(output_sample(GetParam().sample), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Edges, OutputSample,
                         testing::Values(ConversionCase{-32768, -1.0f}, ConversionCase{-16384, -0.5f},
                                         ConversionCase{-1, -1.0f / 32768.0f}, ConversionCase{0, 0.0f},
                                         ConversionCase{1, 1.0f / 32767.0f},
                                         ConversionCase{16383, 16383.0f / 32767.0f},
                                         ConversionCase{32767, 1.0f}));

TEST(OutputSampleHalves, PositiveHalfIsJustAboveOneHalf)
{
    EXPECT_GT(output_sample(16383), 0.49998f);
    EXPECT_LT(output_sample(16383), 0.5f);
}

// A sound of n samples running through the 16-bit range, ends included.
mixer::Sound sweep(std::size_t length)
{
    std::vector<std::int16_t> samples(length);
    for (std::size_t i = 0; i < length; ++i) {
        samples[i] = static_cast<std::int16_t>(-32768 + static_cast<long>(i * 65535 / (length - 1)));
    }
    return mixer::Sound(std::move(samples));
}

struct PassCase {
    std::size_t sound_length;
    bool expected_ended;
};

class FillOutputPass : public testing::TestWithParam<PassCase> {};

// A device buffer of 960 floats (480 stereo frames) is one mixing pass of 960 samples: a voice of
// exactly 960 samples ends in it, one of 961 stays with one sample to go.
TEST_P(FillOutputPass, OneDeviceBufferIsOneMixingPass)
{
    constexpr std::size_t device_buffer = 960;
    const mixer::Sound sound = sweep(GetParam().sound_length);
    OutputState state{std::make_shared<mixer::Mixer>()};
    const mixer::VoiceId id = state.mixer->play(sound, 1.0f, false);

    std::vector<float> out(device_buffer, std::numeric_limits<float>::quiet_NaN());
    fill_output(state, out);

    for (std::size_t i = 0; i < device_buffer; ++i) {
        ASSERT_EQ(out[i], output_sample(sound.samples()[i])) << "sample " << i;
    }
    EXPECT_EQ(out.front(), -1.0f);
    const std::optional<mixer::Voice> voice = state.mixer->voice(id);
    EXPECT_EQ(!voice.has_value(), GetParam().expected_ended);
    if (voice) {
        EXPECT_EQ(voice->position, device_buffer);
    }
}

INSTANTIATE_TEST_SUITE_P(Voices, FillOutputPass, testing::Values(PassCase{960, true}, PassCase{961, false}));

TEST(FillOutput, SilenceIsExactZeros)
{
    OutputState state{std::make_shared<mixer::Mixer>()};
    std::vector<float> out{0.25f, -1.0f, std::numeric_limits<float>::quiet_NaN(), -0.0f};
    fill_output(state, out);
    for (const float sample : out) {
        EXPECT_EQ(sample, 0.0f);
        EXPECT_FALSE(std::signbit(sample));
    }
}

TEST(FillOutput, ReusesTheMixBufferStorage)
{
    OutputState state{std::make_shared<mixer::Mixer>()};
    std::vector<float> out(960);
    fill_output(state, out);
    EXPECT_TRUE(state.mix_buffer.empty());
    ASSERT_GE(state.mix_buffer.capacity(), 960u);
    const std::int16_t* storage = state.mix_buffer.data();

    std::vector<float> shorter(480);
    fill_output(state, shorter);
    fill_output(state, out);
    EXPECT_TRUE(state.mix_buffer.empty());
    EXPECT_EQ(state.mix_buffer.data(), storage);
}

// The device's callback in steady play: effects start between buffers (on the game thread, which
// may allocate), end in the middle of buffers, a looping voice is released and plays out, and the
// music loops on. No mixing pass and no conversion allocates or frees anything.
TEST(FillOutput, SteadyPlayNeitherAllocatesNorFrees)
{
    constexpr std::size_t device_buffer = 960;
    const mixer::Sound music = sweep(30011);
    const mixer::Sound effects[] = {sweep(2), sweep(500), sweep(960), sweep(4321)};
    OutputState state{std::make_shared<mixer::Mixer>()};
    state.mixer->play(music, 0.5f, true);
    std::vector<float> out(device_buffer);
    fill_output(state, out); // the first buffer of this size sets up the mix buffer's storage

    test::AllocationCounter counter;
    std::size_t started = 0;
    std::size_t most_voices = 0;
    std::optional<mixer::VoiceId> walking;
    for (int buffer = 0; buffer < 2000; ++buffer) {
        if (buffer % 3 == 0) {
            state.mixer->play(effects[started % std::size(effects)], buffer % 2 == 0 ? 1.0f : 0.7f, false);
            ++started;
        }
        if (buffer % 50 == 0) walking = state.mixer->play(effects[1], 1.0f, true);
        if (buffer % 50 == 20 && walking) state.mixer->set_looping(*walking, false);
        most_voices = std::max(most_voices, state.mixer->voice_count());
        counter.arm();
        fill_output(state, out);
        counter.disarm();
    }
    EXPECT_EQ(counter.allocations(), 0u);
    EXPECT_EQ(counter.releases(), 0u);
    // Voices did start and end throughout.
    EXPECT_GT(started, 600u);
    EXPECT_GE(most_voices, 3u);
    for (int buffer = 0; buffer < 10; ++buffer)
        fill_output(state, out);
    EXPECT_EQ(state.mixer->voice_count(), 1u); // the music alone
}

void* volatile seen_pointer = nullptr;

// The counter itself sees what the armed thread does.
TEST(FillOutput, AllocationCounterSeesAnAllocation)
{
    test::AllocationCounter counter;
    counter.arm();
    int* held = new int(1);
    seen_pointer = held; // keeps the compiler from leaving the pair out
    delete held;
    counter.disarm();
    EXPECT_EQ(counter.allocations(), 1u);
    EXPECT_EQ(counter.releases(), 1u);
}

} // namespace
} // namespace druvel::platform
