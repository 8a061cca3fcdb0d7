/*
 * Encodes sine tones to Ogg Vorbis in memory and checks what Mixer::load makes of the bytes. Good
 * streams are checked for sample count, channel order and the independence of two loads, damaged
 * or foreign ones for the exact error text. The encoder reports frame counts and the size of the
 * headers along with the bytes, and the tests take their expectations and cut points from those.
 * The failure table is built from a single encoded stream, so its cuts all refer to the same
 * bytes.
 */
#include "mixer/mixer.hpp"
#include "vorbis_stream.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

namespace druvel::mixer {
namespace {

// A 440 Hz tone at half scale on the left channel and silence on the right (or the tone alone).
std::vector<float> tone(std::size_t frames, int channels, long rate_hz)
{
    // The result is interleaved and holds frames * channels values: 100 stereo frames give 200
    // floats.
    std::vector<float> samples;
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const double phase =
            2.0 * std::numbers::pi * 440.0 * static_cast<double>(frame) / static_cast<double>(rate_hz);
        samples.push_back(static_cast<float>(0.5 * std::sin(phase)));
        for (int channel = 1; channel < channels; ++channel)
            samples.push_back(0.0f);
    }
    return samples;
}

struct LengthCase {
    int channels;
    long rate_hz;
    std::size_t frames;
};

void PrintTo(const LengthCase& c, std::ostream* os)
{
    *os << c.channels << " channel(s) at " << c.rate_hz << " Hz, " << c.frames << " frames";
}

class LoadLength : public testing::TestWithParam<LengthCase> {};

TEST_P(LoadLength, KeepsEverySampleThePacketsYield)
{
    const LengthCase c = GetParam();
    const test::VorbisStream stream =
        test::encode_vorbis(tone(c.frames, c.channels, c.rate_hz), c.channels, c.rate_hz);
    // Confirms that the encoder recorded the requested length, so that the comparison with the
    // untrimmed count measures trimming alone.
    ASSERT_EQ(stream.final_granule, static_cast<std::int64_t>(c.frames));
    // The last block reaches past the final granule position: trimming would show.
    ASSERT_GT(stream.untrimmed_frames, stream.final_granule);

    const auto sound = Mixer::load(stream.bytes);
    ASSERT_TRUE(sound.has_value()) << sound.error();
    // size() counts samples over all channels, hence the product. A load that trimmed to the final
    // granule would give only 2 samples for the one-frame stereo case and fail here.
    EXPECT_EQ(sound->size(),
              static_cast<std::size_t>(stream.untrimmed_frames) * static_cast<std::size_t>(c.channels));
}

INSTANTIATE_TEST_SUITE_P(Streams, LoadLength,
                         testing::Values(LengthCase{2, 44100, 9805}, LengthCase{2, 48000, 4476},
                                         LengthCase{1, 44100, 10000}, LengthCase{2, 44100, 100},
                                         LengthCase{2, 44100, 1}));

TEST(Load, InterleavesLeftThenRight)
{
    constexpr long rate_hz = 44100;
    const test::VorbisStream stream = test::encode_vorbis(tone(8000, 2, rate_hz), 2, rate_hz);
    const auto sound = Mixer::load(stream.bytes);
    ASSERT_TRUE(sound.has_value()) << sound.error();

    // A sine of peak 16384 has a mean square of 16384 * 16384 / 2, about 1.3e8. The bound of 1.0e7
    // leaves room for coding loss, yet fails if the channels are swapped.
    double left_energy = 0.0;
    double right_energy = 0.0;
    const auto samples = sound->samples();
    // Testing i + 1 keeps the pair inside the span and, unlike size() - 1, does not wrap round
    // when there are no samples.
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        const auto left = static_cast<double>(samples[i]);
        const auto right = static_cast<double>(samples[i + 1]);
        left_energy += left * left;
        right_energy += right * right;
    }
    // Half scale on the left is about 16384 peak; the silent right decodes to (nearly) nothing.
    EXPECT_GT(left_energy / static_cast<double>(samples.size() / 2), 1.0e7);
    // Both sums run over the same frames, so they compare directly. An energy ratio of 1.0e-4 is
    // an amplitude ratio of 1 in 100.
    EXPECT_LT(right_energy, left_energy * 1.0e-4);
}

TEST(Load, SameBytesTwiceGiveEqualSeparateSounds)
{
    const test::VorbisStream stream = test::encode_vorbis(tone(3000, 2, 44100), 2, 44100);
    const auto first = Mixer::load(stream.bytes);
    const auto second = Mixer::load(stream.bytes);
    ASSERT_TRUE(first.has_value() && second.has_value());
    EXPECT_TRUE(std::ranges::equal(first->samples(), second->samples()));
    EXPECT_NE(first->samples().data(), second->samples().data());
    // A count of 1 while second is still alive shows that the two loads share nothing and that
    // load kept no reference for itself.
    EXPECT_EQ(first->use_count(), 1);
}

TEST(Load, StreamOfOnlyTheHeadersIsAnEmptySound)
{
    const test::VorbisStream stream = test::encode_vorbis(tone(3000, 2, 44100), 2, 44100);
    // The cut falls exactly after the headers. One byte less is the CutInsideTheSetupHeader case
    // below, which has to fail.
    const std::vector<std::uint8_t> headers(
        stream.bytes.begin(), stream.bytes.begin() + static_cast<std::ptrdiff_t>(stream.header_bytes));
    const auto sound = Mixer::load(headers);
    ASSERT_TRUE(sound.has_value()) << sound.error();
    EXPECT_EQ(sound->size(), 0u);
}

struct FailureCase {
    // Becomes the last part of the test's name, so GoogleTest needs it to be unique and made of
    // letters, digits and underscores.
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string expected_error;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<std::uint8_t> text_bytes(std::string_view text)
{
    // Each char converts modulo 256, so \xff becomes 255. A view made from a literal ends at the
    // first zero byte, so the texts passed in must not contain one.
    return {text.begin(), text.end()};
}

// Precondition: length is at most bytes.size(), since it goes straight into the end iterator.
std::vector<std::uint8_t> cut(const std::vector<std::uint8_t>& bytes, std::size_t length)
{
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)};
}

std::vector<FailureCase> failure_cases()
{
    const test::VorbisStream stream = test::encode_vorbis(tone(20000, 2, 44100), 2, 44100);
    // The first page holds the identification header alone: a 27-byte page header, one lacing
    // value and the 30-byte packet.
    constexpr std::size_t identification_page = 28 + 30;
    // Drops the 28 bytes of page framing and keeps the bare packet, so that it can be wrapped
    // again in front of the broken comment header.
    const std::vector<std::uint8_t> identification(stream.bytes.begin() + 28,
                                                   stream.bytes.begin() + identification_page);
    // A comment header whose vendor string claims far more bytes than the packet holds.
    const std::vector<std::uint8_t> broken_comment = text_bytes("\x03vorbis\xff\xff\xff\x7f");
    // The place of the cut decides the message: 20 bytes do not fill even the 27-byte page header,
    // 58 bytes end on a page boundary with headers still to come, and a stream one byte short ends
    // within a page.
    return {
        {"Empty", {}, "not an Ogg stream"},
        {"Text", text_bytes("RIFF....WAVEfmt this is no Ogg stream at all"), "not an Ogg stream"},
        {"CutInsideTheFirstPage", cut(stream.bytes, 20), "not an Ogg stream"},
        {"CutAfterTheIdentificationPage", cut(stream.bytes, identification_page),
         "stream ends inside the Vorbis headers"},
        {"CutInsideTheSetupHeader", cut(stream.bytes, stream.header_bytes - 1),
         "stream ends inside an Ogg page"},
        {"OggButNotVorbis", test::ogg_stream_of({text_bytes("OpusHead\x01\x02"), text_bytes("OpusTags")}),
         "not a Vorbis stream (OV_ENOTVORBIS)"},
        {"BrokenCommentHeader", test::ogg_stream_of({identification, broken_comment}),
         "invalid Vorbis header (OV_EBADHEADER)"},
        {"CutInsideAnAudioPage", cut(stream.bytes, stream.bytes.size() - 1),
         "stream ends inside an Ogg page"},
    };
}

class LoadFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(LoadFailure, ReportsTheDecoderError)
{
    const auto sound = Mixer::load(GetParam().bytes);
    ASSERT_FALSE(sound.has_value());
    // The whole text is compared, so rewording an error in the loader means changing the table as
    // well.
    EXPECT_EQ(sound.error(), GetParam().expected_error);
}

// ValuesIn calls failure_cases() when the tests are registered, so the encoding happens outside
// the test bodies.
INSTANTIATE_TEST_SUITE_P(Streams, LoadFailure, testing::ValuesIn(failure_cases()),
                         [](const testing::TestParamInfo<FailureCase>& failure) {
                             return std::string(failure.param.name);
                         });

} // namespace
} // namespace druvel::mixer
