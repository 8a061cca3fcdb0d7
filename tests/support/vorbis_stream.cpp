/*
 * Makes Ogg data in two ways: encode_vorbis splits samples by channel for the sound tool's
 * encoder, while ogg_stream_of frames the given packets without looking inside them. Both use the
 * same fixed serial number.
 */
#include "vorbis_stream.hpp"

#include <ogg/ogg.h>

#include <cassert>
#include <stdexcept>

namespace druvel::test {

namespace {

constexpr int serial_number = 0x5d2e;

void append_page(std::vector<std::uint8_t>& bytes, const ogg_page& page)
{
    bytes.insert(bytes.end(), page.header, page.header + page.header_len);
    bytes.insert(bytes.end(), page.body, page.body + page.body_len);
}

} // namespace

VorbisStream encode_vorbis(std::span<const float> interleaved, int channels, long rate_hz)
{
    assert(channels > 0 && interleaved.size() % static_cast<std::size_t>(channels) == 0);
    const auto count = static_cast<std::size_t>(channels);
    std::vector<std::vector<float>> planar(count);
    // With 2 channels, samples 0 1 2 3 become 0 2 and 1 3.
    for (std::size_t i = 0; i < interleaved.size(); ++i)
        planar[i % count].push_back(interleaved[i]);
    sounds::EncodeOptions options;
    options.serial_number = serial_number;
    auto encoded = sounds::encode_vorbis(planar, rate_hz, options);
    if (!encoded) throw std::runtime_error(encoded.error());
    return std::move(*encoded);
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
        // The first packet opens the stream and the last closes it; a lone packet does both.
        packet.b_o_s = i == 0 ? 1 : 0;
        packet.e_o_s = i + 1 == packets.size() ? 1 : 0;
        packet.granulepos = 0;
        packet.packetno = static_cast<ogg_int64_t>(i);
        ogg_stream_packetin(&stream, &packet);
        ogg_page page;
        // Flushing after each packet forces out a page that is not yet full; a packet too large
        // for one page takes several turns. The page points into the stream's own memory, so it is
        // copied before the next flush.
        while (ogg_stream_flush(&stream, &page) != 0)
            append_page(bytes, page);
    }
    ogg_stream_clear(&stream);
    return bytes;
}

} // namespace druvel::test
