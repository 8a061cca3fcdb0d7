// Encoding a rendered sound as an Ogg Vorbis stream the way the game's streams are made (stereo,
// nominal 160 kbit/s, short and long blocks of 256 and 2048), and reading a stream back packet by
// packet as the game does, without cutting the end back to the final granule position.
#pragma once

#include "stereo_buffer.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace druvel::sounds {

struct EncodeOptions {
    // Fixed, so that the same samples always give the same bytes.
    std::uint32_t serial_number = 0;
    std::string title;
    // The final granule position: the frames a player that honours it plays.
    std::int64_t length_frames = 0;
    // Where the last packet's audio ends, if not at the end of the samples. The samples after it
    // are coded only as far as the last blocks reach into them, so a sound that goes on past
    // this frame (a loop followed by its own start) ends with the right blocks. A packet must
    // end exactly there.
    std::optional<std::int64_t> packets_end_frame;
};

// Encodes the samples as one stereo Ogg Vorbis stream. When the audio of the last packet reaches
// further than `length_frames`, a decoder that keeps every frame of the packets plays the frames
// after the stated length too.
std::expected<std::vector<std::uint8_t>, std::string> encode_vorbis(const StereoBuffer& sound,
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
