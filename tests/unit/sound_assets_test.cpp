// The built-in sound streams as the game relies on them: format, stated and decoded lengths,
// headroom, no offset from zero, and loops that wrap around without a click. Each stream is read
// here packet by packet with the game's own decoder, keeping every frame the packets produce; the
// game's `load` of each stream is checked for its length and, sample for sample, against a
// fingerprint of what it has always produced.
#include "assets.hpp"
#include "mixer/mixer.hpp"
#include "mixer/vorbis_decoder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <span>
#include <string>
#include <vector>

namespace {

struct DecodedStream {
    std::string error;
    int channels = 0;
    long rate = 0;
    long nominal_bitrate = 0;
    long short_block = 0;
    long long_block = 0;
    std::int64_t final_granule = -1;
    bool ends_with_end_of_stream_page = false;
    // For every audio packet after the first, a quarter of the previous packet's block size plus
    // a quarter of its own: what the packets decode to, in frames. Counted from the packets' block
    // sizes, apart from the frames the decoder hands out, so that each checks the other.
    std::int64_t frames_from_block_sizes = 0;
    std::vector<float> left;
    std::vector<float> right;
};

DecodedStream decode(std::span<const std::uint8_t> bytes)
{
    DecodedStream decoded;
    auto decoder = druvel::mixer::VorbisDecoder::open(bytes);
    if (!decoder) {
        decoded.error = decoder.error();
        return decoded;
    }
    const druvel::mixer::VorbisFormat& format = decoder->format();
    decoded.channels = format.channels;
    decoded.rate = format.rate_hz;
    decoded.nominal_bitrate = format.nominal_bitrate;
    decoded.short_block = format.short_block;
    decoded.long_block = format.long_block;
    long previous_block = 0;
    for (;;) {
        auto packet = decoder->next();
        if (!packet) {
            decoded.error = packet.error();
            break;
        }
        if (!*packet) break;
        const druvel::mixer::VorbisPacket& audio = **packet;
        if (audio.granule_position >= 0) decoded.final_granule = audio.granule_position;
        decoded.ends_with_end_of_stream_page = audio.end_of_stream;
        if (previous_block != 0) {
            decoded.frames_from_block_sizes += previous_block / 4 + audio.block_size / 4;
        }
        previous_block = audio.block_size;
        if (audio.frames > 0) {
            decoded.left.insert(decoded.left.end(), audio.channels[0], audio.channels[0] + audio.frames);
            const float* right = audio.channels[format.channels - 1];
            decoded.right.insert(decoded.right.end(), right, right + audio.frames);
        }
    }
    return decoded;
}

struct BuiltInStream {
    const char* name;
    std::span<const std::uint8_t> bytes;
    long rate;
    std::int64_t nominal_frames;
    std::size_t decoded_frames;
    // FNV-1a (64 bits) of the samples `load` gives, each as two bytes, low byte first.
    std::uint64_t load_fingerprint;
};

const BuiltInStream streams[] = {
    {"move", druvel::assets::sounds_move_ogg, 44100, 9805, 10048, 0x0d6349ec2b39f9f3},
    {"jump", druvel::assets::sounds_jump_ogg, 44100, 4476, 4800, 0x2794eba89c4fac4d},
    {"land", druvel::assets::sounds_land_ogg, 44100, 3153, 3776, 0x4bfc007c0cafc085},
    {"stop", druvel::assets::sounds_stop_ogg, 44100, 7158, 7872, 0xabdd0e65592581d7},
    {"enter", druvel::assets::sounds_enter_ogg, 44100, 22557, 23104, 0x083231b3e6e0ea8c},
    {"music", druvel::assets::sounds_music_ogg, 48000, 2457600, 2457792, 0xddbefb1373be5304},
};

std::uint64_t fingerprint(std::span<const std::int16_t> samples)
{
    std::uint64_t hash = 0xcbf29ce484222325;
    for (const std::int16_t sample : samples) {
        const auto bits = static_cast<unsigned>(static_cast<std::uint16_t>(sample));
        for (const unsigned byte : {bits & 0xffu, bits >> 8u & 0xffu}) {
            hash ^= byte;
            hash *= 0x100000001b3;
        }
    }
    return hash;
}

// The decoder's float output rounded to 16 bits the plain way: nearest, halves to even, clamped.
std::int16_t rounded(float sample)
{
    const float scaled = std::nearbyint(sample * 32768.0f);
    if (std::isnan(scaled)) return 0;
    return static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

// Each stream is decoded once for all the tests.
const DecodedStream& decoded(const BuiltInStream& stream)
{
    static std::map<std::string, DecodedStream> cache;
    auto found = cache.find(stream.name);
    if (found == cache.end()) {
        found = cache.emplace(stream.name, decode(stream.bytes)).first;
    }
    return found->second;
}

const BuiltInStream& built_in(const std::string& name)
{
    return *std::find_if(std::begin(streams), std::end(streams),
                         [&](const BuiltInStream& stream) { return stream.name == name; });
}

// The game's own `load` of each stream: every decoded frame of both channels, interleaved left
// then right, each the decoder's float output rounded to 16 bits.
TEST(SoundAssets, LoadGivesEveryFrameRoundedAndInterleaved)
{
    for (const BuiltInStream& stream : streams) {
        SCOPED_TRACE(stream.name);
        const auto sound = druvel::mixer::Mixer::load(stream.bytes);
        ASSERT_TRUE(sound.has_value()) << sound.error();
        ASSERT_EQ(sound->size(), stream.decoded_frames * 2);
        const DecodedStream& floats = decoded(stream);
        ASSERT_EQ(floats.left.size(), stream.decoded_frames);
        const auto samples = sound->samples();
        for (std::size_t frame = 0; frame < stream.decoded_frames; ++frame) {
            ASSERT_EQ(samples[2 * frame], rounded(floats.left[frame])) << "frame " << frame;
            ASSERT_EQ(samples[2 * frame + 1], rounded(floats.right[frame])) << "frame " << frame;
        }
    }
}

// Sample for sample what `load` has always given for the built-in streams. The fingerprints come
// from Debian's libvorbis and the GNU C library's maths, as the committed streams do; elsewhere a
// few samples may round differently.
TEST(SoundAssets, LoadGivesTheSamplesItAlwaysHas)
{
#if !defined(__linux__)
    GTEST_SKIP() << "fingerprints taken with the GNU C library's maths";
#endif
    for (const BuiltInStream& stream : streams) {
        SCOPED_TRACE(stream.name);
        const auto sound = druvel::mixer::Mixer::load(stream.bytes);
        ASSERT_TRUE(sound.has_value()) << sound.error();
        EXPECT_EQ(sound->size(), stream.decoded_frames * 2);
        EXPECT_EQ(fingerprint(sound->samples()), stream.load_fingerprint);
    }
}

// How far a sample strays from the straight line through the two before it.
float bend(float before_previous, float previous, float sample)
{
    return std::abs(sample - 2.0f * previous + before_previous);
}

TEST(SoundAssets, StreamsHaveTheirFormatAndLengths)
{
    for (const BuiltInStream& stream : streams) {
        SCOPED_TRACE(stream.name);
        const DecodedStream& sound = decoded(stream);
        ASSERT_EQ(sound.error, "");
        EXPECT_EQ(sound.channels, 2);
        EXPECT_EQ(sound.rate, stream.rate);
        EXPECT_EQ(sound.nominal_bitrate, 160000);
        EXPECT_EQ(sound.short_block, 256);
        EXPECT_EQ(sound.long_block, 2048);
        EXPECT_TRUE(sound.ends_with_end_of_stream_page);
        EXPECT_EQ(sound.final_granule, stream.nominal_frames);
        EXPECT_EQ(sound.left.size(), stream.decoded_frames);
        EXPECT_EQ(sound.frames_from_block_sizes, static_cast<std::int64_t>(stream.decoded_frames));
    }
}

TEST(SoundAssets, PeaksStayAtOrBelowMinusOneDecibel)
{
    const float limit = std::pow(10.0f, -1.0f / 20.0f);
    for (const BuiltInStream& stream : streams) {
        SCOPED_TRACE(stream.name);
        const DecodedStream& sound = decoded(stream);
        ASSERT_FALSE(sound.left.empty());
        for (const std::vector<float>* channel : {&sound.left, &sound.right}) {
            const auto [low, high] = std::minmax_element(channel->begin(), channel->end());
            EXPECT_LE(std::max(-*low, *high), limit);
        }
    }
}

TEST(SoundAssets, StreamsCarryNoOffsetFromZero)
{
    constexpr double largest_mean = 0.001; // -60 dBFS
    for (const BuiltInStream& stream : streams) {
        SCOPED_TRACE(stream.name);
        const DecodedStream& sound = decoded(stream);
        ASSERT_FALSE(sound.left.empty());
        for (const std::vector<float>* channel : {&sound.left, &sound.right}) {
            double sum = 0.0;
            for (const float sample : *channel) {
                sum += sample;
            }
            EXPECT_LT(std::abs(sum / static_cast<double>(channel->size())), largest_mean);
        }
    }
}

// The music loops over every decoded frame: where the last frame runs into the first, the wave
// must bend no more than it does almost everywhere else in the piece.
TEST(SoundAssets, MusicLoopJoinsAsSmoothlyAsThePieceFlows)
{
    const DecodedStream& music = decoded(built_in("music"));
    ASSERT_GT(music.left.size(), 2u);
    for (const std::vector<float>* channel : {&music.left, &music.right}) {
        const std::vector<float>& x = *channel;
        const std::size_t n = x.size();
        std::vector<float> bends;
        bends.reserve(n);
        for (std::size_t i = 2; i < n; ++i) {
            bends.push_back(bend(x[i - 2], x[i - 1], x[i]));
        }
        const auto percentile_99 = bends.begin() + static_cast<std::ptrdiff_t>(bends.size() * 99 / 100);
        std::nth_element(bends.begin(), percentile_99, bends.end());
        EXPECT_LE(bend(x[n - 2], x[n - 1], x[0]), *percentile_99);
        EXPECT_LE(bend(x[n - 1], x[0], x[1]), *percentile_99);
    }
}

// The walking sound loops over every decoded frame too: it must have died away before its end
// and start near zero, so the wrap is silent.
TEST(SoundAssets, MoveLoopWrapsFromSilenceIntoItsStep)
{
    const DecodedStream& move = decoded(built_in("move"));
    constexpr std::size_t quiet_tail_frames = 441; // 10 ms
    ASSERT_GT(move.left.size(), quiet_tail_frames);
    for (const std::vector<float>* channel : {&move.left, &move.right}) {
        const float tail_peak = std::transform_reduce(
            channel->end() - quiet_tail_frames, channel->end(), 0.0f,
            [](float a, float b) { return std::max(a, b); }, [](float sample) { return std::abs(sample); });
        EXPECT_LT(tail_peak, 0.001f);                 // -60 dBFS
        EXPECT_LT(std::abs(channel->front()), 0.01f); // -40 dBFS
    }
}

} // namespace
