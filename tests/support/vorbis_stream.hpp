// Small Ogg Vorbis streams made by the tests themselves (libvorbisenc), with the figures a
// decoder's output can be checked against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace druvel::test {

struct VorbisStream {
    std::vector<std::uint8_t> bytes;
    std::size_t header_bytes = 0;   // the leading pages, which hold exactly the three headers
    std::int64_t final_granule = 0; // the stream's nominal length in frames: the frames encoded
    // What the audio packets yield when nothing is trimmed: for every audio packet after the
    // first, a quarter of the previous packet's block size plus a quarter of its own, in frames.
    std::int64_t untrimmed_frames = 0;
};

// Encodes interleaved samples (full scale ±1.0) at the given quality (−0.1 to 1.0).
VorbisStream encode_vorbis(std::span<const float> interleaved, int channels, long rate_hz,
                           float quality = 0.5f);

// Wraps raw packets into one logical Ogg stream, one packet per page.
std::vector<std::uint8_t> ogg_stream_of(const std::vector<std::vector<std::uint8_t>>& packets);

} // namespace druvel::test
