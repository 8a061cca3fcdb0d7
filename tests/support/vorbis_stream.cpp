#include "vorbis_stream.hpp"

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <cassert>
#include <stdexcept>

namespace druvel::test {

namespace {

constexpr int serial_number = 0x5d2e;
constexpr std::size_t frames_per_write = 1024;

void append_page(std::vector<std::uint8_t>& bytes, const ogg_page& page)
{
    bytes.insert(bytes.end(), page.header, page.header + page.header_len);
    bytes.insert(bytes.end(), page.body, page.body + page.body_len);
}

} // namespace

VorbisStream encode_vorbis(std::span<const float> interleaved, int channels, long rate_hz, float quality)
{
    assert(channels > 0 && interleaved.size() % static_cast<std::size_t>(channels) == 0);
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate_hz, quality) != 0) {
        vorbis_info_clear(&info);
        throw std::runtime_error("vorbis_encode_init_vbr refused the stream's settings");
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial_number);

    VorbisStream result;
    ogg_packet identification;
    ogg_packet comment_header;
    ogg_packet setup;
    vorbis_analysis_headerout(&dsp, &comment, &identification, &comment_header, &setup);
    ogg_stream_packetin(&stream, &identification);
    ogg_stream_packetin(&stream, &comment_header);
    ogg_stream_packetin(&stream, &setup);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0)
        append_page(result.bytes, page);
    result.header_bytes = result.bytes.size();

    long previous_block = 0;
    const auto drain = [&] {
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                const long block_size = vorbis_packet_blocksize(&info, &packet);
                if (previous_block != 0) result.untrimmed_frames += previous_block / 4 + block_size / 4;
                previous_block = block_size;
                result.final_granule = packet.granulepos;
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                    append_page(result.bytes, page);
            }
        }
    };

    const std::size_t total_frames = interleaved.size() / static_cast<std::size_t>(channels);
    for (std::size_t first = 0; first < total_frames; first += frames_per_write) {
        const std::size_t frames = std::min(frames_per_write, total_frames - first);
        float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(frames));
        for (std::size_t frame = 0; frame < frames; ++frame) {
            for (int channel = 0; channel < channels; ++channel) {
                buffer[channel][frame] = interleaved[(first + frame) * static_cast<std::size_t>(channels) +
                                                     static_cast<std::size_t>(channel)];
            }
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(frames));
        drain();
    }
    vorbis_analysis_wrote(&dsp, 0); // end of stream
    drain();
    while (ogg_stream_flush(&stream, &page) != 0)
        append_page(result.bytes, page);

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return result;
}

std::vector<std::uint8_t> ogg_stream_of(const std::vector<std::vector<std::uint8_t>>& packets)
{
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial_number);
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < packets.size(); ++i) {
        std::vector<std::uint8_t> data = packets[i];
        ogg_packet packet{};
        packet.packet = data.data();
        packet.bytes = static_cast<long>(data.size());
        packet.b_o_s = i == 0 ? 1 : 0;
        packet.e_o_s = i + 1 == packets.size() ? 1 : 0;
        packet.granulepos = 0;
        packet.packetno = static_cast<ogg_int64_t>(i);
        ogg_stream_packetin(&stream, &packet);
        ogg_page page;
        while (ogg_stream_flush(&stream, &page) != 0)
            append_page(bytes, page);
    }
    ogg_stream_clear(&stream);
    return bytes;
}

} // namespace druvel::test
