// Writes the game's four sprite sheets as PNG from their text maps, and optionally a contact sheet
// for review; or, with --icon, the game's icon at every size it is shipped in:
//
//     druvel_sprites MAPS_DIR OUTPUT_DIR [CONTACT_SHEET.png]
//     druvel_sprites --icon ICON_MAP OUTPUT_DIR
//
// MAPS_DIR holds wall.txt, player.txt, speaker.txt and dust.txt; OUTPUT_DIR receives wall.png,
// player.png, speaker.png and dust.png. ICON_MAP is one 16 x 16 frame in the same format; OUTPUT_DIR
// receives druvel-16.png to druvel-256.png, each source pixel enlarged to a square of whole pixels
// so that every size stays crisp, and druvel.ico with all of them for Windows (the program's and
// the installer's icon). The same maps always give the same bytes.
#include "contact_sheet.hpp"
#include "ico_file.hpp"
#include "png_file.hpp"
#include "sheet_map.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// The icon is drawn 16 x 16 and shipped at whole multiples of that, the sizes desktops ask for.
constexpr SheetSpec icon_sheet{"druvel", 16, 16, 1};
constexpr std::uint32_t icon_sizes_px[] = {16, 32, 48, 64, 128, 256};
static_assert(std::ranges::all_of(icon_sizes_px,
                                  [](std::uint32_t size_px) {
                                      return size_px % icon_sheet.frame_width == 0;
                                  }),
              "every icon size is a whole multiple of the 16-pixel drawing");

// The map at `map_path` drawn as one image, if it has the frame size and count of `sheet`.
std::expected<Image, std::string> read_map(const std::filesystem::path& map_path, const SheetSpec& sheet)
{
    std::ifstream file(map_path, std::ios::binary);
    if (!file) return std::unexpected("cannot read " + map_path.string());
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};

    const auto map = parse_sheet_map(text);
    if (!map) return std::unexpected(map_path.string() + ": " + map.error());
    if (map->frame_width != sheet.frame_width || map->frame_height != sheet.frame_height ||
        map->frames.size() != sheet.frame_count)
        return std::unexpected(map_path.string() + ": the game expects " + std::to_string(sheet.frame_count) +
                               " frames of " + std::to_string(sheet.frame_width) + " x " +
                               std::to_string(sheet.frame_height));
    return render_sheet(*map);
}

std::expected<Image, std::string> build_sheet(const std::filesystem::path& maps_dir,
                                              const std::filesystem::path& output_dir, const SheetSpec& spec)
{
    auto sheet = read_map(maps_dir / (std::string(spec.name) + ".txt"), spec);
    if (!sheet) return std::unexpected(sheet.error());
    const auto png = encode_png(*sheet);
    if (!png) return std::unexpected(png.error());
    if (auto written = write_file(output_dir / (std::string(spec.name) + ".png"), *png); !written)
        return std::unexpected(written.error());
    return std::move(*sheet);
}

std::expected<void, std::string> build_icons(const std::filesystem::path& icon_map,
                                             const std::filesystem::path& output_dir)
{
    const auto icon = read_map(icon_map, icon_sheet);
    if (!icon) return std::unexpected(icon.error());
    std::vector<Image> sizes;
    for (const std::uint32_t size_px : icon_sizes_px) {
        Image scaled(size_px, size_px);
        stamp(scaled, *icon, 0, 0, size_px / icon_sheet.frame_width);
        const auto png = encode_png(scaled);
        if (!png) return std::unexpected(png.error());
        const std::string name = std::string(icon_sheet.name) + "-" + std::to_string(size_px) + ".png";
        if (auto written = write_file(output_dir / name, *png); !written)
            return std::unexpected(written.error());
        sizes.push_back(std::move(scaled));
    }
    const auto ico = encode_ico(sizes);
    if (!ico) return std::unexpected(ico.error());
    return write_file(output_dir / (std::string(icon_sheet.name) + ".ico"), *ico);
}

std::expected<void, std::string> run(int argc, char** argv)
{
    if (argc == 4 && std::string_view(argv[1]) == "--icon") return build_icons(argv[2], argv[3]);
    if (argc != 3 && argc != 4)
        return std::unexpected("usage: druvel_sprites MAPS_DIR OUTPUT_DIR [CONTACT_SHEET.png]\n"
                               "       druvel_sprites --icon ICON_MAP OUTPUT_DIR");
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
