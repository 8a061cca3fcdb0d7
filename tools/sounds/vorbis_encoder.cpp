/*
 * Drives libvorbis and libogg to turn float channels into one complete Ogg stream in memory. After
 * the lengths are checked and the encoder is set up, the three header packets are written, then
 * samples are fed in pieces and every block that becomes ready is coded, counted and paged out.
 * The loop ends at the packet that reaches the requested end frame, or at the encoder's own last
 * packet, and that packet is rewritten to state the stream's length. A mismatch found there is
 * kept as text until the libraries' state has been released.
 */
#include "vorbis_encoder.hpp"

#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace druvel::sounds {

namespace {

// The encoder takes the samples in pieces of this many frames; the size changes nothing in the
// output but is fixed all the same.
constexpr std::size_t feed_frames = 1024;

// A page points into memory owned by the stream, so its bytes are copied out before the next call
// on that stream.
void append_page(std::vector<std::uint8_t>& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

} // namespace

std::expected<EncodedStream, std::string> encode_vorbis(std::span<const std::vector<float>> channels,
                                                        long rate_hz, const EncodeOptions& options)
{
    if (channels.empty()) return std::unexpected("no channels to encode");
    const std::size_t total_frames = channels[0].size();
    for (const std::vector<float>& channel : channels) {
        if (channel.size() != total_frames) return std::unexpected("channels of different lengths");
    }
    const auto frames = static_cast<std::int64_t>(total_frames);
    const std::int64_t last_frame = options.packets_end_frame.value_or(frames);
    const std::int64_t length_frames = options.length_frames != 0 ? options.length_frames : frames;
    // The order must be 0 < length <= last packet's end <= samples given. For example, a length of
    // 2457600 with packets ending at 2457792 fits in 2461888 samples.
    if (length_frames <= 0 || length_frames > last_frame || last_frame > frames) {
        return std::unexpected("the stream's length does not fit its samples");
    }
    const int channel_count = static_cast<int>(channels.size());

    vorbis_info info;
    vorbis_info_init(&info);
    // A nominal rate with no bounds, and the bit-rate manager off: the encoder picks the
    // quality that averages about the nominal rate and codes every block at that quality.
    if (vorbis_encode_setup_managed(&info, channel_count, rate_hz, -1, options.nominal_bitrate, -1) != 0 ||
        vorbis_encode_ctl(&info, OV_ECTL_RATEMANAGE2_SET, nullptr) != 0 ||
        vorbis_encode_setup_init(&info) != 0) {
        vorbis_info_clear(&info);
        return std::unexpected("the Vorbis encoder refuses " + std::to_string(channel_count) +
                               " channel(s) at " + std::to_string(rate_hz) + " Hz");
    }

    vorbis_comment comment;
    vorbis_comment_init(&comment);
    if (!options.title.empty()) vorbis_comment_add_tag(&comment, "TITLE", options.title.c_str());

    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);

    ogg_stream_state stream;
    ogg_stream_init(&stream, static_cast<int>(options.serial_number));

    EncodedStream encoded;
    std::vector<std::uint8_t>& out = encoded.bytes;
    ogg_packet identification;
    ogg_packet comments;
    ogg_packet setup;
    vorbis_analysis_headerout(&dsp, &comment, &identification, &comments, &setup);
    ogg_stream_packetin(&stream, &identification);
    ogg_stream_packetin(&stream, &comments);
    ogg_stream_packetin(&stream, &setup);
    ogg_page page;
    // The audio starts on a page of its own.
    while (ogg_stream_flush(&stream, &page) != 0) {
        append_page(out, page);
    }
    // Taken after the flush and before any audio page, so it is also the offset of the first audio
    // page.
    encoded.header_bytes = out.size();

    // Zero means no audio packet has been counted yet. The first packet only primes the overlap
    // and yields no frames; after that, a block of 256 followed by one of 2048 adds 64 + 512 =
    // 576.
    long previous_block = 0;
    const auto count_frames = [&](ogg_packet& packet) {
        const long block_size = vorbis_packet_blocksize(&info, &packet);
        if (previous_block != 0) encoded.untrimmed_frames += previous_block / 4 + block_size / 4;
        previous_block = block_size;
    };

    std::size_t position = 0;
    bool ended = false;
    std::int64_t previous_end = 0;
    std::string error;
    // Each packet's granule position is the frame at which the audio it completes ends.
    const auto finish_with = [&](ogg_packet& packet) {
        // An error is only noted here. The packet is still written and the loop still ends, so
        // control reaches the cleanup below.
        if (packet.granulepos != last_frame) {
            error = "no packet ends at frame " + std::to_string(last_frame);
        } else if (previous_end > length_frames) {
            // Such a packet would make the positions run backwards once the last one is set to the
            // shorter length.
            error = "a packet before the last one ends after frame " + std::to_string(length_frames);
        }
        // The last packet states the stream's length: a decoder that honours it drops what the
        // packets produce beyond that.
        packet.e_o_s = 1;
        // With audio ending at 2457792 and a length of 2457600, the last 192 frames lie beyond the
        // stated end.
        packet.granulepos = length_frames;
        count_frames(packet);
        ogg_stream_packetin(&stream, &packet);
        // Flushing forces out a partly filled page, which pageout would hold back for more data.
        while (ogg_stream_flush(&stream, &page) != 0) {
            append_page(out, page);
        }
        encoded.final_granule = length_frames;
        ended = true;
    };
    while (!ended) {
        const std::size_t count = std::min(feed_frames, total_frames - position);
        if (count > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            for (int channel = 0; channel < channel_count; ++channel) {
                const auto& from = channels[static_cast<std::size_t>(channel)];
                std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(position), count, buffer[channel]);
            }
            vorbis_analysis_wrote(&dsp, static_cast<int>(count));
            position += count;
        } else {
            // Reached once every sample has been fed. It lets the encoder code what it still holds
            // and mark its last packet, without which the loop could not end.
            vorbis_analysis_wrote(&dsp, 0); // end of the samples
        }
        while (!ended && vorbis_analysis_blockout(&dsp, &block) == 1) {
            // No packet is asked for here, because the finished packets come from the bit-rate
            // calls that follow.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (!ended && vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                // Stopping at the first packet to reach the end frame leaves later samples
                // uncoded. If it overshoots that frame, finish_with reports the error.
                if (packet.e_o_s != 0 || packet.granulepos >= last_frame) {
                    finish_with(packet);
                } else {
                    previous_end = std::max<std::int64_t>(previous_end, packet.granulepos);
                    count_frames(packet);
                    ogg_stream_packetin(&stream, &packet);
                    while (ogg_stream_pageout(&stream, &page) != 0) {
                        append_page(out, page);
                    }
                }
            }
        }
    }

    // Success and failure both pass through here. The info goes last because the encoder state
    // refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    if (!error.empty()) {
        return std::unexpected(error);
    }
    return encoded;
}

} // namespace druvel::sounds
