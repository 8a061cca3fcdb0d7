// Writes the game's four sprite sheets as PNG from their text maps, and optionally a contact sheet
// for review:
//
//     druvel_sprites MAPS_DIR OUTPUT_DIR [CONTACT_SHEET.png]
//
// MAPS_DIR holds wall.txt, player.txt, speaker.txt and dust.txt; OUTPUT_DIR receives wall.png,
// player.png, speaker.png and dust.png. The same maps always give the same bytes.
#include "contact_sheet.hpp"
#include "png_file.hpp"
#include "sheet_map.hpp"

#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

using namespace druvel::sprites;

struct SheetSpec {
    std::string_view name;
    std::uint32_t frame_width;
    std::uint32_t frame_height;
    std::uint32_t frame_count;
};

// The sizes the game cuts the sheets into.
constexpr SheetSpec wall_spec{"wall", 15, 15, 5};
constexpr SheetSpec player_spec{"player", 15, 15, 9};
constexpr SheetSpec speaker_spec{"speaker", 9, 11, 2};
constexpr SheetSpec dust_spec{"dust", 4, 4, 3};

std::expected<Image, std::string> build_sheet(const std::filesystem::path& maps_dir,
                                              const std::filesystem::path& output_dir, const SheetSpec& spec)
{
    const std::filesystem::path map_path = maps_dir / (std::string(spec.name) + ".txt");
    std::ifstream file(map_path, std::ios::binary);
    if (!file) return std::unexpected("cannot read " + map_path.string());
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};

    const auto map = parse_sheet_map(text);
    if (!map) return std::unexpected(map_path.string() + ": " + map.error());
    if (map->frame_width != spec.frame_width || map->frame_height != spec.frame_height ||
        map->frames.size() != spec.frame_count)
        return std::unexpected(map_path.string() + ": the game expects " + std::to_string(spec.frame_count) +
                               " frames of " + std::to_string(spec.frame_width) + " x " +
                               std::to_string(spec.frame_height));

    const Image sheet = render_sheet(*map);
    const auto png = encode_png(sheet);
    if (!png) return std::unexpected(png.error());
    if (auto written = write_file(output_dir / (std::string(spec.name) + ".png"), *png); !written)
        return std::unexpected(written.error());
    return sheet;
}

std::expected<void, std::string> run(int argc, char** argv)
{
    if (argc != 3 && argc != 4)
        return std::unexpected("usage: druvel_sprites MAPS_DIR OUTPUT_DIR [CONTACT_SHEET.png]");
    const std::filesystem::path maps_dir = argv[1];
    const std::filesystem::path output_dir = argv[2];

    Sheets sheets;
    struct Job {
        const SheetSpec* spec;
        Image* image;
    };
    const Job jobs[] = {{&wall_spec, &sheets.wall},
                        {&player_spec, &sheets.player},
                        {&speaker_spec, &sheets.speaker},
                        {&dust_spec, &sheets.dust}};
    for (const Job& job : jobs) {
        auto sheet = build_sheet(maps_dir, output_dir, *job.spec);
        if (!sheet) return std::unexpected(sheet.error());
        *job.image = std::move(*sheet);
    }

    if (argc == 4) {
        const auto png = encode_png(contact_sheet(sheets));
        if (!png) return std::unexpected(png.error());
        if (auto written = write_file(argv[3], *png); !written) return std::unexpected(written.error());
    }
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    if (const auto result = run(argc, argv); !result) {
        std::fprintf(stderr, "druvel_sprites: %s\n", result.error().c_str());
        return 1;
    }
    return 0;
}
