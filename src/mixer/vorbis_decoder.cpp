#include "mixer/vorbis_decoder.hpp"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cstring>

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

// The packets of the first logical stream in the bytes, in order. libogg checks every page's
// checksum as it hands the page out. It reads from its own buffer, which is fed a piece of the
// bytes at a time, so that the buffer stays small however long the stream.
class PacketReader {
  public:
    explicit PacketReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) { ogg_sync_init(&sync_); }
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
                if (fed_ < bytes_.size()) {
                    feed();
                    continue;
                }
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
    // An Ogg page holds at most 65307 bytes, so a piece of this size completes at least one.
    static constexpr std::size_t piece_bytes = 64 * 1024;

    void feed()
    {
        const std::size_t count = std::min(piece_bytes, bytes_.size() - fed_);
        char* buffer = ogg_sync_buffer(&sync_, static_cast<long>(count));
        std::memcpy(buffer, bytes_.data() + fed_, count);
        ogg_sync_wrote(&sync_, static_cast<long>(count));
        fed_ += count;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t fed_ = 0;
    ogg_sync_state sync_{};
    ogg_stream_state stream_{};
    bool stream_started_ = false;
};

constexpr int vorbis_header_count = 3; // identification, comment, setup

} // namespace

// libogg's and libvorbis's state points into itself, so it stays in one place on the heap.
struct VorbisDecoder::State {
    explicit State(std::span<const std::uint8_t> bytes) : reader(bytes)
    {
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    ~State()
    {
        if (synthesis_started) {
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    PacketReader reader;
    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    bool synthesis_started = false;
    VorbisFormat format;
    int frames_handed_out = 0; // released from the decoder's buffer at the next packet
};

VorbisDecoder::VorbisDecoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
VorbisDecoder::VorbisDecoder(VorbisDecoder&&) noexcept = default;
VorbisDecoder& VorbisDecoder::operator=(VorbisDecoder&&) noexcept = default;
VorbisDecoder::~VorbisDecoder() = default;

std::expected<VorbisDecoder, std::string> VorbisDecoder::open(std::span<const std::uint8_t> bytes)
{
    auto state = std::make_unique<State>(bytes);
    for (int header = 0; header < vorbis_header_count; ++header) {
        auto packet = state->reader.next();
        if (!packet) return std::unexpected(packet.error());
        if (!*packet) return std::unexpected("stream ends inside the Vorbis headers");
        if (const int result = vorbis_synthesis_headerin(&state->info, &state->comment, &**packet);
            result != 0) {
            return std::unexpected(vorbis_error(result));
        }
    }
    if (vorbis_synthesis_init(&state->dsp, &state->info) != 0) {
        return std::unexpected("invalid Vorbis setup");
    }
    vorbis_block_init(&state->dsp, &state->block);
    state->synthesis_started = true;
    state->format = {.channels = state->info.channels,
                     .rate_hz = state->info.rate,
                     .nominal_bitrate = state->info.bitrate_nominal,
                     .short_block = static_cast<int>(vorbis_info_blocksize(&state->info, 0)),
                     .long_block = static_cast<int>(vorbis_info_blocksize(&state->info, 1))};
    return VorbisDecoder(std::move(state));
}

const VorbisFormat& VorbisDecoder::format() const
{
    return state_->format;
}

std::expected<std::optional<VorbisPacket>, std::string> VorbisDecoder::next()
{
    State& s = *state_;
    if (s.frames_handed_out > 0) {
        vorbis_synthesis_read(&s.dsp, s.frames_handed_out);
        s.frames_handed_out = 0;
    }
    auto packet = s.reader.next();
    if (!packet) return std::unexpected(packet.error());
    if (!*packet) return std::nullopt;
    ogg_packet audio = **packet;
    VorbisPacket decoded;
    decoded.granule_position = audio.granulepos;
    decoded.end_of_stream = audio.e_o_s != 0;
    // Without a granule position or end-of-stream mark libvorbis keeps the whole last block.
    audio.granulepos = -1;
    audio.e_o_s = 0;
    if (const int result = vorbis_synthesis(&s.block, &audio); result != 0) {
        return std::unexpected(vorbis_error(result));
    }
    if (const int result = vorbis_synthesis_blockin(&s.dsp, &s.block); result != 0) {
        return std::unexpected(vorbis_error(result));
    }
    decoded.block_size = static_cast<int>(vorbis_packet_blocksize(&s.info, &audio));
    // Everything a packet completes comes out in one piece.
    float** pcm = nullptr;
    const int frames = vorbis_synthesis_pcmout(&s.dsp, &pcm);
    if (frames > 0) {
        decoded.channels = pcm;
        decoded.frames = frames;
        s.frames_handed_out = frames;
    }
    return decoded;
}

std::optional<StatedLength> read_stated_length(std::span<const std::uint8_t> bytes)
{
    // A page header: "OggS", version 0, a flags byte, the granule position (64 bits, little
    // endian), serial number, sequence number, checksum, and the segment count at byte 26, followed
    // by the segment table and the body.
    constexpr std::size_t page_header_bytes = 27;
    const auto is_page_at = [&](std::size_t at) {
        return at + page_header_bytes <= bytes.size() && bytes[at] == 'O' && bytes[at + 1] == 'g' &&
               bytes[at + 2] == 'g' && bytes[at + 3] == 'S' && bytes[at + 4] == 0;
    };
    if (!is_page_at(0)) return std::nullopt;
    // The identification header is alone on the first page: packet type 1, "vorbis", a 32-bit
    // version, the channel count at byte 11 and the two block sizes' exponents at byte 28.
    const std::size_t body = page_header_bytes + bytes[26];
    constexpr std::size_t identification_bytes = 30;
    if (body + identification_bytes > bytes.size() || bytes[body] != 1 ||
        std::memcmp(&bytes[body + 1], "vorbis", 6) != 0) {
        return std::nullopt;
    }
    StatedLength stated;
    stated.channels = bytes[body + 11];
    stated.long_block = 1 << (bytes[body + 28] >> 4);

    for (std::size_t at = bytes.size() - page_header_bytes + 1; at-- > 0;) {
        if (!is_page_at(at)) continue;
        std::uint64_t granule = 0;
        for (std::size_t k = 8; k-- > 0;)
            granule = granule << 8 | bytes[at + 6 + k];
        stated.final_granule = static_cast<std::int64_t>(granule);
        break;
    }
    return stated;
}

} // namespace druvel::mixer
