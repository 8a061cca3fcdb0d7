/*
 * Converts between the tool's double-precision stereo sounds and Ogg Vorbis bytes. Encoding
 * narrows the two channels to float and hands them to encode_vorbis; decoding pulls packets from
 * the mixer's decoder until it reports the end, gathering samples and per-packet facts in one
 * DecodedStream. Errors from either side are passed on as text.
 */
#include "ogg_vorbis.hpp"

#include "mixer/vorbis_decoder.hpp"

namespace druvel::sounds {

std::expected<std::vector<std::uint8_t>, std::string> encode_stereo(const StereoBuffer& sound,
                                                                    const EncodeOptions& options)
{
    const std::vector<float> channels[] = {{sound.left.begin(), sound.left.end()},
                                           {sound.right.begin(), sound.right.end()}};
    auto encoded = encode_vorbis(channels, sound.rate, options);
    if (!encoded) return std::unexpected(encoded.error());
    // The bytes are a member of a local, so without the move the whole stream would be copied.
    return std::move(encoded->bytes);
}

std::expected<DecodedStream, std::string> decode_vorbis(std::span<const std::uint8_t> bytes)
{
    auto decoder = mixer::VorbisDecoder::open(bytes);
    if (!decoder) return std::unexpected(decoder.error());
    const mixer::VorbisFormat& format = decoder->format();
    DecodedStream decoded;
    decoded.channels = format.channels;
    decoded.rate = format.rate_hz;
    decoded.nominal_bitrate = format.nominal_bitrate;
    decoded.short_block = format.short_block;
    decoded.long_block = format.long_block;
    decoded.samples.rate = static_cast<int>(format.rate_hz);
    for (;;) {
        auto packet = decoder->next();
        if (!packet) return std::unexpected(packet.error());
        if (!*packet) break;
        const mixer::VorbisPacket& audio = **packet;
        decoded.block_sequence += audio.block_size == decoded.short_block ? 's' : 'L';
        // A negative position leaves the last known one standing, so the result is the position
        // from the latest packet that carried one.
        if (audio.granule_position >= 0) decoded.final_granule = audio.granule_position;
        const float* left = audio.frames > 0 ? audio.channels[0] : nullptr;
        // A mono stream gives its single channel to both sides. A packet without frames leaves
        // both pointers null, and the loop below then reads neither.
        const float* right = audio.frames > 0 ? audio.channels[format.channels > 1 ? 1 : 0] : nullptr;
        for (int i = 0; i < audio.frames; ++i) {
            decoded.samples.left.push_back(left[i]);
            decoded.samples.right.push_back(right[i]);
        }
    }
    return decoded;
}

} // namespace druvel::sounds
