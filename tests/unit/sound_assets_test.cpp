// The built-in sound streams as the game relies on them: format, stated and decoded lengths,
// headroom, no offset from zero, and loops that wrap around without a click. Each stream is read
// here with libogg and libvorbis directly, packet by packet, keeping every frame the packets
// produce, as the game's loader does.
#include "assets.hpp"

#include <gtest/gtest.h>
#include <ogg/ogg.h>
#include <vorbis/codec.h>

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
    // a quarter of its own: what the packets decode to, in frames.
    std::int64_t frames_from_block_sizes = 0;
    std::vector<float> left;
    std::vector<float> right;
};

DecodedStream decode(std::span<const std::uint8_t> bytes)
{
    DecodedStream decoded;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), buffer);
    ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));

    vorbis_info info;
    vorbis_info_init(&info);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state stream;
    bool stream_open = false;
    int headers = 0;
    long previous_block = 0;
    ogg_page page;
    while (decoded.error.empty() && ogg_sync_pageout(&sync, &page) == 1) {
        if (!stream_open) {
            ogg_stream_init(&stream, ogg_page_serialno(&page));
            stream_open = true;
        }
        ogg_stream_pagein(&stream, &page);
        decoded.final_granule = ogg_page_granulepos(&page);
        decoded.ends_with_end_of_stream_page = ogg_page_eos(&page) != 0;
        ogg_packet packet;
        while (decoded.error.empty() && ogg_stream_packetout(&stream, &packet) == 1) {
            if (headers < 3) {
                if (vorbis_synthesis_headerin(&info, &comment, &packet) != 0) {
                    decoded.error = "bad header";
                } else if (++headers == 3) {
                    vorbis_synthesis_init(&dsp, &info);
                    vorbis_block_init(&dsp, &block);
                }
                continue;
            }
            const long block_size = vorbis_packet_blocksize(&info, &packet);
            if (previous_block != 0) {
                decoded.frames_from_block_sizes += previous_block / 4 + block_size / 4;
            }
            previous_block = block_size;
            // Without these the decoder would cut the last packet back to the final granule.
            packet.e_o_s = 0;
            packet.granulepos = -1;
            if (vorbis_synthesis(&block, &packet) != 0 || vorbis_synthesis_blockin(&dsp, &block) != 0) {
                decoded.error = "bad audio packet";
                break;
            }
            float** pcm = nullptr;
            int count = 0;
            while ((count = vorbis_synthesis_pcmout(&dsp, &pcm)) > 0) {
                decoded.left.insert(decoded.left.end(), pcm[0], pcm[0] + count);
                decoded.right.insert(decoded.right.end(), pcm[info.channels - 1],
                                     pcm[info.channels - 1] + count);
                vorbis_synthesis_read(&dsp, count);
            }
        }
    }
    if (decoded.error.empty() && headers < 3) {
        decoded.error = "missing headers";
    }
    decoded.channels = info.channels;
    decoded.rate = info.rate;
    decoded.nominal_bitrate = info.bitrate_nominal;
    if (headers == 3) {
        decoded.short_block = vorbis_info_blocksize(&info, 0);
        decoded.long_block = vorbis_info_blocksize(&info, 1);
        vorbis_block_clear(&block);
        vorbis_dsp_clear(&dsp);
    }
    if (stream_open) {
        ogg_stream_clear(&stream);
    }
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    ogg_sync_clear(&sync);
    return decoded;
}

struct BuiltInStream {
    const char* name;
    std::span<const std::uint8_t> bytes;
    long rate;
    std::int64_t nominal_frames;
    std::size_t decoded_frames;
};

const BuiltInStream streams[] = {
    {"move", druvel::assets::sounds_move_ogg, 44100, 9805, 10048},
    {"jump", druvel::assets::sounds_jump_ogg, 44100, 4476, 4800},
    {"land", druvel::assets::sounds_land_ogg, 44100, 3153, 3776},
    {"stop", druvel::assets::sounds_stop_ogg, 44100, 7158, 7872},
    {"enter", druvel::assets::sounds_enter_ogg, 44100, 22557, 23104},
    {"music", druvel::assets::sounds_music_ogg, 48000, 2457600, 2457792},
};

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
