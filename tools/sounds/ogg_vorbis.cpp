#include "ogg_vorbis.hpp"

#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace druvel::sounds {

namespace {

constexpr long nominal_bitrate = 160000;
// The encoder takes the samples in pieces of this many frames; the size changes nothing in the
// output but is fixed all the same.
constexpr std::size_t feed_frames = 1024;

void append_page(std::vector<std::uint8_t>& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

} // namespace

std::expected<std::vector<std::uint8_t>, std::string> encode_vorbis(const StereoBuffer& sound,
                                                                    const EncodeOptions& options)
{
    const auto frames = static_cast<std::int64_t>(sound.frames());
    const std::int64_t last_frame = options.packets_end_frame.value_or(frames);
    if (options.length_frames <= 0 || options.length_frames > last_frame || last_frame > frames) {
        return std::unexpected("the stream's length does not fit its samples");
    }

    vorbis_info info;
    vorbis_info_init(&info);
    // A nominal rate with no bounds, and the bit-rate manager off: the encoder picks the
    // quality that averages about 160 kbit/s and codes every block at that quality.
    if (vorbis_encode_setup_managed(&info, 2, sound.rate, -1, nominal_bitrate, -1) != 0 ||
        vorbis_encode_ctl(&info, OV_ECTL_RATEMANAGE2_SET, nullptr) != 0 ||
        vorbis_encode_setup_init(&info) != 0) {
        vorbis_info_clear(&info);
        return std::unexpected("the Vorbis encoder refuses stereo at " + std::to_string(sound.rate) + " Hz");
    }

    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "TITLE", options.title.c_str());

    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);

    ogg_stream_state stream;
    ogg_stream_init(&stream, static_cast<int>(options.serial_number));

    std::vector<std::uint8_t> out;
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

    std::size_t position = 0;
    bool ended = false;
    std::int64_t previous_end = 0;
    std::string error;
    // Each packet's granule position is the frame at which the audio it completes ends.
    const auto finish_with = [&](ogg_packet& packet) {
        if (packet.granulepos != last_frame) {
            error = "no packet ends at frame " + std::to_string(last_frame);
        } else if (previous_end > options.length_frames) {
            error = "a packet before the last one ends after frame " + std::to_string(options.length_frames);
        }
        // The last packet states the stream's length: a decoder that honours it drops what the
        // packets produce beyond that.
        packet.e_o_s = 1;
        packet.granulepos = options.length_frames;
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_flush(&stream, &page) != 0) {
            append_page(out, page);
        }
        ended = true;
    };
    while (!ended) {
        const std::size_t count = std::min(feed_frames, sound.frames() - position);
        if (count > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            for (std::size_t i = 0; i < count; ++i) {
                buffer[0][i] = static_cast<float>(sound.left[position + i]);
                buffer[1][i] = static_cast<float>(sound.right[position + i]);
            }
            vorbis_analysis_wrote(&dsp, static_cast<int>(count));
            position += count;
        } else {
            vorbis_analysis_wrote(&dsp, 0); // end of the samples
        }
        while (!ended && vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (!ended && vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                if (packet.e_o_s != 0 || packet.granulepos >= last_frame) {
                    finish_with(packet);
                } else {
                    previous_end = std::max<std::int64_t>(previous_end, packet.granulepos);
                    ogg_stream_packetin(&stream, &packet);
                    while (ogg_stream_pageout(&stream, &page) != 0) {
                        append_page(out, page);
                    }
                }
            }
        }
    }

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    if (!error.empty()) {
        return std::unexpected(error);
    }
    return out;
}

std::expected<DecodedStream, std::string> decode_vorbis(std::span<const std::uint8_t> bytes)
{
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

    DecodedStream decoded;
    std::string error;
    int headers = 0;
    bool stream_open = false;
    ogg_page page;
    while (error.empty() && ogg_sync_pageout(&sync, &page) == 1) {
        if (!stream_open) {
            ogg_stream_init(&stream, ogg_page_serialno(&page));
            stream_open = true;
        }
        ogg_stream_pagein(&stream, &page);
        if (ogg_page_granulepos(&page) >= 0) {
            decoded.final_granule = ogg_page_granulepos(&page);
        }
        ogg_packet packet;
        while (error.empty() && ogg_stream_packetout(&stream, &packet) == 1) {
            if (headers < 3) {
                if (vorbis_synthesis_headerin(&info, &comment, &packet) != 0) {
                    error = "bad Vorbis header";
                } else if (++headers == 3) {
                    vorbis_synthesis_init(&dsp, &info);
                    vorbis_block_init(&dsp, &block);
                    decoded.channels = info.channels;
                    decoded.rate = info.rate;
                    decoded.nominal_bitrate = info.bitrate_nominal;
                    decoded.short_block = static_cast<int>(vorbis_info_blocksize(&info, 0));
                    decoded.long_block = static_cast<int>(vorbis_info_blocksize(&info, 1));
                    decoded.samples.rate = static_cast<int>(info.rate);
                }
                continue;
            }
            decoded.block_sequence +=
                vorbis_packet_blocksize(&info, &packet) == decoded.short_block ? 's' : 'L';
            // Without the end-of-stream mark and the granule position the decoder keeps every
            // frame the last packet produces, as the game's loader does.
            packet.e_o_s = 0;
            packet.granulepos = -1;
            if (vorbis_synthesis(&block, &packet) != 0 || vorbis_synthesis_blockin(&dsp, &block) != 0) {
                error = "bad Vorbis audio packet";
                break;
            }
            float** pcm = nullptr;
            int count = 0;
            while ((count = vorbis_synthesis_pcmout(&dsp, &pcm)) > 0) {
                for (int i = 0; i < count; ++i) {
                    decoded.samples.left.push_back(pcm[0][i]);
                    decoded.samples.right.push_back(pcm[info.channels > 1 ? 1 : 0][i]);
                }
                vorbis_synthesis_read(&dsp, count);
            }
        }
    }
    if (error.empty() && headers < 3) {
        error = "incomplete Vorbis headers";
    }

    if (headers == 3) {
        vorbis_block_clear(&block);
        vorbis_dsp_clear(&dsp);
    }
    if (stream_open) {
        ogg_stream_clear(&stream);
    }
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    ogg_sync_clear(&sync);
    if (!error.empty()) {
        return std::unexpected(error);
    }
    return decoded;
}

} // namespace druvel::sounds
