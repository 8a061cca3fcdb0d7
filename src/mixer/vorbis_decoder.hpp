// Reading an Ogg Vorbis stream held in memory, audio packet by audio packet, through libogg and
// libvorbis. This is the one decoder of the game's sounds: `load` turns its output into a sound,
// and the sound tool and the tests read the built-in streams with it.
//
// Every frame that the audio packets yield is handed out: the end is not cut back to the stream's
// final granule position. libvorbis cuts the end back when a packet is marked end-of-stream with
// a position, so the packets go to it without either mark (the marks are still reported).
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace druvel::mixer {

// What the identification header says.
struct VorbisFormat {
    int channels = 0;
    long rate_hz = 0;
    long nominal_bitrate = 0; // bits per second, as the encoder stated it
    int short_block = 0;      // block sizes, in frames
    int long_block = 0;
};

// One audio packet and what it decodes to.
struct VorbisPacket {
    // One pointer per channel to `frames` samples, full scale ±1.0; valid until the next packet.
    const float* const* channels = nullptr;
    int frames = 0; // 0 for the first audio packet, which only primes the overlap
    int block_size = 0;
    // As the Ogg pages state them: the granule position of the page that the packet ends (−1 where
    // the page ends no packet there) and whether it ends the stream.
    std::int64_t granule_position = -1;
    bool end_of_stream = false;
};

class VorbisDecoder {
  public:
    // Reads and checks the three Vorbis headers (identification, comment, setup) at the start of
    // the first logical stream in `bytes`. The bytes must outlive the decoder.
    static std::expected<VorbisDecoder, std::string> open(std::span<const std::uint8_t> bytes);

    VorbisDecoder(VorbisDecoder&&) noexcept;
    VorbisDecoder& operator=(VorbisDecoder&&) noexcept;
    ~VorbisDecoder();

    const VorbisFormat& format() const;

    // The next audio packet decoded, nothing at the end of the stream, or what is wrong.
    std::expected<std::optional<VorbisPacket>, std::string> next();

  private:
    struct State;
    explicit VorbisDecoder(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// What a stream states about its length, read from the raw bytes without decoding: the channel
// count and long block size from the identification header on the first page, and the granule
// position of the last page. For sizing only, not a check: nothing where the first page is not a
// Vorbis identification page, and the bytes of an audio packet may happen to look like a page
// header near the end.
struct StatedLength {
    int channels = 0;
    int long_block = 0;
    std::int64_t final_granule = 0;
};
std::optional<StatedLength> read_stated_length(std::span<const std::uint8_t> bytes);

} // namespace druvel::mixer
