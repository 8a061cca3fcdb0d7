// Encoding samples as one Ogg Vorbis stream the way the game's streams are made: a nominal bit
// rate with the bit-rate manager off, so that every block is coded at the quality that averages
// about that rate, and short and long blocks as the encoder chooses. The sound tool makes the
// built-in streams with it; the tests make their own small streams with it.
#pragma once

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
    std::string title; // the TITLE comment; none when empty
    long nominal_bitrate = 160000;
    // The final granule position: the frames a player that honours it plays. Every frame when 0.
    std::int64_t length_frames = 0;
    // Where the last packet's audio ends, if not at the end of the samples. The samples after it
    // are coded only as far as the last blocks reach into them, so a sound that goes on past
    // this frame (a loop followed by its own start) ends with the right blocks. A packet must
    // end exactly there.
    std::optional<std::int64_t> packets_end_frame;
};

struct EncodedStream {
    std::vector<std::uint8_t> bytes;
    std::size_t header_bytes = 0;   // the leading pages, which hold exactly the three headers
    std::int64_t final_granule = 0; // the length the stream states, in frames
    // What the audio packets yield when nothing is trimmed, counted from their block sizes as
    // they are written: for every audio packet after the first, a quarter of the previous
    // packet's block size plus a quarter of its own, in frames. A decoder's output can be checked
    // against it without trusting the decoder.
    std::int64_t untrimmed_frames = 0;
};

// Encodes one channel of samples (full scale ±1.0) per element of `channels`, all of the same
// length. When the audio of the last packet reaches further than the stated length, a decoder
// that keeps every frame of the packets plays the frames after the stated length too.
std::expected<EncodedStream, std::string> encode_vorbis(std::span<const std::vector<float>> channels,
                                                        long rate_hz, const EncodeOptions& options);

} // namespace druvel::sounds
