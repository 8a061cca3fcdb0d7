// Encoding a rendered sound as an Ogg Vorbis stream the way the game's streams are made (stereo,
// nominal 160 kbit/s, short and long blocks of 256 and 2048), and reading a stream back packet by
// packet as the game does, without cutting the end back to the final granule position.
#pragma once

#include "stereo_buffer.hpp"

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace druvel::sounds {

// Encodes every frame of the buffer. The serial number is fixed so that the same samples always
// give the same bytes.
std::expected<std::vector<std::uint8_t>, std::string>
encode_vorbis(const StereoBuffer& sound, std::uint32_t serial_number, const std::string& title);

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
