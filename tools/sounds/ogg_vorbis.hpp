// The sound tool's side of Ogg Vorbis: a rendered stereo sound encoded as the game's streams are
// (see vorbis_encoder.hpp), and a stream read back with the game's own decoder, packet by packet,
// without cutting the end back to the final granule position.
#pragma once

#include "stereo_buffer.hpp"
#include "vorbis_encoder.hpp"

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace druvel::sounds {

// Encodes the sound as one stereo Ogg Vorbis stream.
std::expected<std::vector<std::uint8_t>, std::string> encode_stereo(const StereoBuffer& sound,
                                                                    const EncodeOptions& options);

struct DecodedStream {
    int channels = 0;
    long rate = 0;
    long nominal_bitrate = 0;
    int short_block = 0;
    int long_block = 0;
    std::int64_t final_granule = 0;
    std::string block_sequence; // one letter per audio packet: 's' short, 'L' long
    StereoBuffer samples;       // every frame the packets produce
};

std::expected<DecodedStream, std::string> decode_vorbis(std::span<const std::uint8_t> bytes);

} // namespace druvel::sounds
