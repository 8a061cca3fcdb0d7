// Small Ogg Vorbis streams made by the tests themselves with the sound tool's encoder, with the
// figures a decoder's output can be checked against.
#pragma once

#include "vorbis_encoder.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace druvel::test {

using VorbisStream = sounds::EncodedStream;

// Encodes interleaved samples (full scale ±1.0) as the game's streams are encoded. Fails the
// calling test's set-up (by throwing) if the encoder refuses.
VorbisStream encode_vorbis(std::span<const float> interleaved, int channels, long rate_hz);

// Wraps raw packets into one logical Ogg stream, one packet per page.
std::vector<std::uint8_t> ogg_stream_of(const std::vector<std::vector<std::uint8_t>>& packets);

} // namespace druvel::test
