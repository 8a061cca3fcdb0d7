// Renders the game's six built-in sound streams and writes them as Ogg Vorbis files:
//   druvel_sounds <output folder>
// Each stream is decoded again before it is written, and the run fails if a stream does not have
// the length, format or headroom the game relies on.
#include "effects.hpp"
#include "music.hpp"
#include "ogg_vorbis.hpp"
#include "synth.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace druvel::sounds;

struct StreamRecipe {
    const char* file;
    std::uint32_t serial_number;
    std::function<StereoBuffer()> render;
    // The final granule position: the frames the stream is meant to hold.
    std::int64_t nominal_frames;
    // The frames its packets decode to, end not cut back. The game loops over this length, and
    // it follows from the block sizes the encoder chooses, so it is checked, not assumed.
    std::size_t decoded_frames;
    // Where the last packet ends, when the rendered sound goes on past it.
    std::optional<std::int64_t> packets_end_frame;
};

// Highest absolute sample allowed after decoding: -1 dBFS.
const double peak_limit = db_to_gain(-1.0);

bool check(const StreamRecipe& recipe, const StereoBuffer& rendered, const DecodedStream& decoded,
           std::size_t bytes)
{
    const double decoded_peak = peak(decoded.samples);
    const double seconds = static_cast<double>(recipe.nominal_frames) / static_cast<double>(decoded.rate);
    std::printf("%-10s %5ld Hz  nominal %7lld  decoded %7zu frames  %7zu bytes  %6.1f kbit/s  peak %6.2f dBFS"
                "  short blocks %zu\n",
                recipe.file, decoded.rate, static_cast<long long>(decoded.final_granule),
                decoded.samples.frames(), bytes, static_cast<double>(bytes) * 8.0 / seconds / 1000.0,
                20.0 * std::log10(decoded_peak),
                static_cast<std::size_t>(
                    std::count(decoded.block_sequence.begin(), decoded.block_sequence.end(), 's')));
    bool good = true;
    const auto fail = [&](const std::string& what) {
        std::fprintf(stderr, "%s: %s\n", recipe.file, what.c_str());
        good = false;
    };
    if (rendered.frames() < static_cast<std::size_t>(recipe.nominal_frames)) {
        fail("rendered " + std::to_string(rendered.frames()) + " frames");
    }
    if (decoded.channels != 2 || decoded.rate != rendered.rate || decoded.nominal_bitrate != 160000 ||
        decoded.short_block != 256 || decoded.long_block != 2048) {
        fail("unexpected stream format");
    }
    if (decoded.final_granule != recipe.nominal_frames) {
        fail("final granule position " + std::to_string(decoded.final_granule));
    }
    if (decoded.samples.frames() != recipe.decoded_frames) {
        fail("decodes to " + std::to_string(decoded.samples.frames()) + " frames, blocks " +
             decoded.block_sequence.substr(0, 40));
    }
    if (decoded_peak > peak_limit) {
        fail("peak above -1 dBFS");
    }
    return good;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: druvel_sounds <output folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];

    const std::vector<StreamRecipe> recipes = {
        {"move.ogg", 0x44560001, render_move, 9805, 10048, std::nullopt},
        {"jump.ogg", 0x44560002, render_jump, 4476, 4800, std::nullopt},
        {"land.ogg", 0x44560003, render_land, 3153, 3776, std::nullopt},
        {"stop.ogg", 0x44560004, render_stop, 7158, 7872, std::nullopt},
        {"enter.ogg", 0x44560005, render_enter, 22557, 23104, std::nullopt},
        {"music.ogg", 0x44560006, render_music, music_frames, music_loop_frames, music_loop_frames},
    };

    bool all_good = true;
    std::vector<std::vector<std::uint8_t>> streams;
    for (const StreamRecipe& recipe : recipes) {
        const StereoBuffer rendered = recipe.render();
        auto encoded = encode_stereo(rendered, {.serial_number = recipe.serial_number,
                                                .title = recipe.file,
                                                .nominal_bitrate = 160000,
                                                .length_frames = recipe.nominal_frames,
                                                .packets_end_frame = recipe.packets_end_frame});
        if (!encoded) {
            std::fprintf(stderr, "%s: %s\n", recipe.file, encoded.error().c_str());
            return 1;
        }
        const auto decoded = decode_vorbis(*encoded);
        if (!decoded) {
            std::fprintf(stderr, "%s: %s\n", recipe.file, decoded.error().c_str());
            return 1;
        }
        all_good = check(recipe, rendered, *decoded, encoded->size()) && all_good;
        streams.push_back(std::move(*encoded));
    }
    if (!all_good) {
        std::fprintf(stderr, "nothing written\n");
        return 1;
    }

    std::filesystem::create_directories(folder);
    for (std::size_t i = 0; i < recipes.size(); ++i) {
        std::ofstream file(folder / recipes[i].file, std::ios::binary);
        file.write(reinterpret_cast<const char*>(streams[i].data()),
                   static_cast<std::streamsize>(streams[i].size()));
        if (!file) {
            std::fprintf(stderr, "cannot write %s\n", (folder / recipes[i].file).c_str());
            return 1;
        }
    }
    return 0;
}
