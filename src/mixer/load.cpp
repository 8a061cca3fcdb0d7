// Decoding a whole Ogg Vorbis stream held in memory into one sound, packet by packet.
//
// Every sample that the audio packets yield is kept: the sound ends where the last packet's
// output ends, not at the stream's final granule position. libvorbis cuts the end back to the
// granule position when a packet is marked end-of-stream with a position, so the packets are
// handed over without either mark.
#include "mixer/mixer.hpp"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

namespace druvel::mixer {

namespace {

std::string vorbis_error(int code)
{
    switch (code) {
    case OV_ENOTVORBIS:
        return "not a Vorbis stream (OV_ENOTVORBIS)";
    case OV_EBADHEADER:
        return "invalid Vorbis header (OV_EBADHEADER)";
    case OV_ENOTAUDIO:
        return "packet is not audio (OV_ENOTAUDIO)";
    case OV_EBADPACKET:
        return "invalid audio packet (OV_EBADPACKET)";
    case OV_EINVAL:
        return "invalid audio packet (OV_EINVAL)";
    case OV_EFAULT:
        return "Vorbis decoder fault (OV_EFAULT)";
    default:
        return "Vorbis decoder error " + std::to_string(code);
    }
}

// The packets of the first logical stream in the bytes, in order.
class PacketReader {
  public:
    explicit PacketReader(std::span<const std::uint8_t> bytes)
    {
        ogg_sync_init(&sync_);
        if (!bytes.empty()) {
            char* buffer = ogg_sync_buffer(&sync_, static_cast<long>(bytes.size()));
            std::memcpy(buffer, bytes.data(), bytes.size());
            ogg_sync_wrote(&sync_, static_cast<long>(bytes.size()));
        }
    }
    ~PacketReader()
    {
        if (stream_started_) ogg_stream_clear(&stream_);
        ogg_sync_clear(&sync_);
    }
    PacketReader(const PacketReader&) = delete;
    PacketReader& operator=(const PacketReader&) = delete;

    // The next packet, nothing at the end of the bytes, or what is wrong with the data. The
    // packet's data stays valid until the next call.
    std::expected<std::optional<ogg_packet>, std::string> next()
    {
        for (;;) {
            if (stream_started_) {
                ogg_packet packet;
                const int result = ogg_stream_packetout(&stream_, &packet);
                if (result == 1) return packet;
                if (result < 0) return std::unexpected("Ogg stream is missing a page");
            }
            ogg_page page;
            const int result = ogg_sync_pageout(&sync_, &page);
            if (result < 0) {
                return std::unexpected(stream_started_ ? "damaged Ogg page" : "not an Ogg stream");
            }
            if (result == 0) {
                // Everything has been handed over: bytes that remain are an unfinished page.
                if (sync_.fill > sync_.returned) {
                    return std::unexpected(stream_started_ ? "stream ends inside an Ogg page"
                                                           : "not an Ogg stream");
                }
                if (!stream_started_) return std::unexpected("not an Ogg stream");
                return std::nullopt;
            }
            if (!stream_started_) {
                ogg_stream_init(&stream_, ogg_page_serialno(&page));
                stream_started_ = true;
            }
            // Pages of other logical streams are not ours; pagein refuses them.
            ogg_stream_pagein(&stream_, &page);
        }
    }

  private:
    ogg_sync_state sync_{};
    ogg_stream_state stream_{};
    bool stream_started_ = false;
};

// The Vorbis decoder's state for one stream, torn down in the reverse order of its making.
struct VorbisDecoder {
    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    bool synthesis_started = false;

    VorbisDecoder()
    {
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    ~VorbisDecoder()
    {
        if (synthesis_started) {
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
    VorbisDecoder(const VorbisDecoder&) = delete;
    VorbisDecoder& operator=(const VorbisDecoder&) = delete;
};

// Rounds the decoder's float output (full scale ±1.0) to the nearest 16-bit sample, clamped.
std::int16_t to_pcm16(float sample)
{
    const float scaled = std::nearbyint(sample * 32768.0f);
    if (std::isnan(scaled)) return 0;
    if (scaled >= 32767.0f) return 32767;
    if (scaled <= -32768.0f) return -32768;
    return static_cast<std::int16_t>(scaled);
}

constexpr int vorbis_header_count = 3; // identification, comment, setup

} // namespace

std::expected<Sound, std::string> Mixer::load(std::span<const std::uint8_t> bytes)
{
    PacketReader reader(bytes);
    VorbisDecoder decoder;

    for (int header = 0; header < vorbis_header_count; ++header) {
        auto packet = reader.next();
        if (!packet) return std::unexpected(packet.error());
        if (!*packet) return std::unexpected("stream ends inside the Vorbis headers");
        if (const int result = vorbis_synthesis_headerin(&decoder.info, &decoder.comment, &**packet);
            result != 0) {
            return std::unexpected(vorbis_error(result));
        }
    }
    if (vorbis_synthesis_init(&decoder.dsp, &decoder.info) != 0) {
        return std::unexpected("invalid Vorbis setup");
    }
    vorbis_block_init(&decoder.dsp, &decoder.block);
    decoder.synthesis_started = true;

    const int channels = decoder.info.channels;
    std::vector<std::int16_t> samples;
    for (;;) {
        auto packet = reader.next();
        if (!packet) return std::unexpected(packet.error());
        if (!*packet) break;
        ogg_packet audio = **packet;
        // Without a granule position or end-of-stream mark libvorbis keeps the whole last block.
        audio.granulepos = -1;
        audio.e_o_s = 0;
        if (const int result = vorbis_synthesis(&decoder.block, &audio); result != 0) {
            return std::unexpected(vorbis_error(result));
        }
        if (const int result = vorbis_synthesis_blockin(&decoder.dsp, &decoder.block); result != 0) {
            return std::unexpected(vorbis_error(result));
        }
        float** pcm = nullptr;
        int frames = 0;
        while ((frames = vorbis_synthesis_pcmout(&decoder.dsp, &pcm)) > 0) {
            for (int frame = 0; frame < frames; ++frame) {
                for (int channel = 0; channel < channels; ++channel) {
                    samples.push_back(to_pcm16(pcm[channel][frame]));
                }
            }
            vorbis_synthesis_read(&decoder.dsp, frames);
        }
    }
    return Sound(std::move(samples));
}

} // namespace druvel::mixer
