// The built-in sprite sheets, decoded from the bytes built into the game: their sizes and pixel
// format, the rule that every pixel is fully opaque or transparent black (the premultiplied blend
// draws them as they are), each sheet's colours, and the content the drawing code relies on.
#include "assets.hpp"
#include "graphics/png_image.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <set>
#include <span>
#include <tuple>
#include <vector>

namespace druvel {
namespace {

struct Rgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;
    friend constexpr auto operator<=>(const Rgba&, const Rgba&) = default;
};

constexpr Rgba transparent{0, 0, 0, 0};

struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;

    Rgba at(std::uint32_t x, std::uint32_t y) const
    {
        const std::size_t i = (std::size_t{y} * width + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
    bool opaque(std::uint32_t x, std::uint32_t y) const { return at(x, y).a != 0; }
};

Picture decode(std::span<const std::uint8_t> bytes)
{
    auto image = graphics::decode_png(bytes);
    if (!image) {
        ADD_FAILURE() << image.error();
        return {};
    }
    return {image->width, image->height, std::move(image->pixels)};
}

struct Sheet {
    const char* name;
    std::span<const std::uint8_t> bytes;
    std::uint32_t width;
    std::uint32_t height;
    std::set<Rgba> colors; // besides transparent black
};

const std::vector<Sheet>& sheets()
{
    static const std::vector<Sheet> all{
        {"wall",
         assets::sprites_wall_png,
         75,
         15,
         {{153, 153, 153, 255}, {204, 204, 204, 255}, {255, 255, 255, 255}}},
        {"player",
         assets::sprites_player_png,
         135,
         15,
         {{207, 190, 207, 255},
          {191, 176, 191, 255},
          {153, 142, 153, 255},
          {126, 116, 126, 255},
          {74, 68, 74, 255},
          {200, 188, 218, 255},
          {129, 91, 93, 255},
          {188, 132, 135, 255},
          {0, 0, 0, 255},
          {37, 34, 37, 255},
          {116, 104, 192, 255}}},
        {"speaker", assets::sprites_speaker_png, 18, 11, {{0, 0, 0, 255}}},
        {"dust", assets::sprites_dust_png, 12, 4, {{255, 255, 255, 255}}},
    };
    return all;
}

TEST(SpriteAssets, SheetsAreEightBitRgbaOfTheirSizes)
{
    for (const Sheet& sheet : sheets()) {
        // The header's bit depth and colour type: 8 bits, RGBA (6).
        ASSERT_GT(sheet.bytes.size(), 26u) << sheet.name;
        EXPECT_EQ(sheet.bytes[24], 8) << sheet.name;
        EXPECT_EQ(sheet.bytes[25], 6) << sheet.name;
        const Picture picture = decode(sheet.bytes);
        EXPECT_EQ(picture.width, sheet.width) << sheet.name;
        EXPECT_EQ(picture.height, sheet.height) << sheet.name;
    }
}

TEST(SpriteAssets, EveryPixelIsOneOfTheSheetsColorsOrTransparentBlack)
{
    for (const Sheet& sheet : sheets()) {
        const Picture picture = decode(sheet.bytes);
        std::set<Rgba> used;
        for (std::uint32_t y = 0; y < picture.height; ++y) {
            for (std::uint32_t x = 0; x < picture.width; ++x) {
                const Rgba c = picture.at(x, y);
                EXPECT_TRUE(c == transparent || sheet.colors.contains(c))
                    << sheet.name << " (" << x << ", " << y << "): " << +c.r << " " << +c.g << " " << +c.b
                    << " " << +c.a;
                used.insert(c);
            }
        }
        used.erase(transparent);
        // Every listed colour is drawn somewhere: a legend typo would leave one out.
        EXPECT_EQ(used, sheet.colors) << sheet.name;
    }
}

// The wall tiles, as the room drawing joins their quarters: 'd' dark edge, 'l' light edge,
// 'w' fill, '.' transparent.
char wall_pixel(std::uint32_t tile, std::uint32_t x, std::uint32_t y)
{
    const auto edge = [](std::uint32_t v) { return v == 0 || v == 14; };
    const auto inner = [](std::uint32_t v) { return v == 1 || v == 13; };
    switch (tile) {
    case 0: // single block
        if (edge(x) && edge(y)) return '.';
        if (edge(x) || edge(y)) return 'd';
        return inner(x) || inner(y) ? 'l' : 'w';
    case 1: // horizontal run
        return edge(y) ? 'd' : inner(y) ? 'l' : 'w';
    case 2: // vertical run
        return edge(x) ? 'd' : inner(x) ? 'l' : 'w';
    case 3: // inner corner
        return edge(x) && edge(y) ? 'l' : 'w';
    default: // solid
        return 'w';
    }
}

TEST(SpriteAssets, WallTilesJoinAsTheRoomDrawingExpects)
{
    const Picture wall = decode(assets::sprites_wall_png);
    ASSERT_EQ(wall.width, 75u);
    const auto color = [](char c) {
        switch (c) {
        case 'd':
            return Rgba{153, 153, 153, 255};
        case 'l':
            return Rgba{204, 204, 204, 255};
        case 'w':
            return Rgba{255, 255, 255, 255};
        default:
            return transparent;
        }
    };
    for (std::uint32_t tile = 0; tile < 5; ++tile)
        for (std::uint32_t y = 0; y < 15; ++y)
            for (std::uint32_t x = 0; x < 15; ++x)
                EXPECT_EQ(wall.at(tile * 15 + x, y), color(wall_pixel(tile, x, y)))
                    << "tile " << tile << " (" << x << ", " << y << ")";
}

TEST(SpriteAssets, DustShrinksFromCutBlobToSquareToOnePixel)
{
    const Picture dust = decode(assets::sprites_dust_png);
    ASSERT_EQ(dust.width, 12u);
    const char* const expected[3][4] = {
        {".ww.", "wwww", "wwww", ".ww."},
        {"....", ".ww.", ".ww.", "...."},
        {"....", ".w..", "....", "...."},
    };
    for (std::uint32_t frame = 0; frame < 3; ++frame)
        for (std::uint32_t y = 0; y < 4; ++y)
            for (std::uint32_t x = 0; x < 4; ++x)
                EXPECT_EQ(dust.opaque(frame * 4 + x, y), expected[frame][y][x] == 'w')
                    << "frame " << frame << " (" << x << ", " << y << ")";
}

// The opaque pixels of a 9 x 11 speaker frame.
std::set<std::pair<std::uint32_t, std::uint32_t>> speaker_pixels(const Picture& speaker, std::uint32_t frame)
{
    std::set<std::pair<std::uint32_t, std::uint32_t>> pixels;
    for (std::uint32_t y = 0; y < 11; ++y)
        for (std::uint32_t x = 0; x < 9; ++x)
            if (speaker.opaque(frame * 9 + x, y)) pixels.insert({x, y});
    return pixels;
}

TEST(SpriteAssets, SpeakerNoteHasStemFlagAndHeadInOpaqueBlack)
{
    const Picture speaker = decode(assets::sprites_speaker_png);
    ASSERT_EQ(speaker.width, 18u);
    const auto note = speaker_pixels(speaker, 1);
    for (const auto& [x, y] : note)
        EXPECT_EQ(speaker.at(9 + x, y), (Rgba{0, 0, 0, 255}));

    // The stem: the longest vertical run of one column, at least half the height.
    std::uint32_t stem_x = 0;
    std::uint32_t stem_top = 0;
    std::uint32_t stem_length = 0;
    for (std::uint32_t x = 0; x < 9; ++x) {
        for (std::uint32_t y = 0, run = 0; y < 11; ++y) {
            run = note.contains({x, y}) ? run + 1 : 0;
            if (run > stem_length) std::tie(stem_x, stem_top, stem_length) = std::tuple{x, y + 1 - run, run};
        }
    }
    EXPECT_GE(stem_length, 6u);
    // The flag leaves the stem's top towards the right; the head is the widest part, at the bottom.
    const auto row_width = [&](std::uint32_t y) {
        return static_cast<std::uint32_t>(std::ranges::count_if(note, [y](auto p) { return p.second == y; }));
    };
    bool flag = false;
    for (std::uint32_t y = stem_top; y < stem_top + 3; ++y)
        flag = flag || note.contains({stem_x + 1, y});
    EXPECT_TRUE(flag);
    std::uint32_t widest = 0;
    for (std::uint32_t y = 1; y < 11; ++y)
        if (row_width(y) > row_width(widest)) widest = y;
    EXPECT_GE(widest, stem_top + stem_length - 2);
    EXPECT_GE(row_width(widest), 4u);
}

TEST(SpriteAssets, MutedSpeakerIsTheNoteStruckThroughFromUpperLeftToLowerRight)
{
    const Picture speaker = decode(assets::sprites_speaker_png);
    ASSERT_EQ(speaker.width, 18u);
    const auto muted = speaker_pixels(speaker, 0);
    const auto note = speaker_pixels(speaker, 1);
    for (const auto& [x, y] : muted)
        EXPECT_EQ(speaker.at(x, y), (Rgba{0, 0, 0, 255}));
    EXPECT_TRUE(std::ranges::includes(muted, note)) << "the muted frame must show the whole note";

    std::vector<std::pair<std::uint32_t, std::uint32_t>> stroke;
    std::ranges::set_difference(muted, note, std::back_inserter(stroke));
    ASSERT_FALSE(stroke.empty());
    // Going down the stroke, it only moves right; it starts in the top-left corner and ends in
    // the bottom-right one.
    std::ranges::sort(stroke, [](auto a, auto b) {
        return std::pair{a.second, a.first} < std::pair{b.second, b.first};
    });
    for (std::size_t i = 1; i < stroke.size(); ++i)
        EXPECT_GE(stroke[i].first, stroke[i - 1].first);
    EXPECT_EQ(stroke.front(), (std::pair<std::uint32_t, std::uint32_t>{0, 0}));
    EXPECT_EQ(stroke.back(), (std::pair<std::uint32_t, std::uint32_t>{8, 10}));
}

// The first row of a player frame with an opaque pixel.
std::uint32_t top_row(const Picture& player, std::uint32_t frame)
{
    for (std::uint32_t y = 0; y < 15; ++y)
        for (std::uint32_t x = 0; x < 15; ++x)
            if (player.opaque(frame * 15 + x, y)) return y;
    return 15;
}

TEST(SpriteAssets, PlayerStandsOnTheBottomRowWithinTheHitboxHeight)
{
    const Picture player = decode(assets::sprites_player_png);
    ASSERT_EQ(player.width, 135u);
    for (std::uint32_t frame = 0; frame < 9; ++frame) {
        // The hitbox is 14 pixels high and 6 wide around the frame's middle (x 4.5 to 10.5): the
        // figure fills at most 14 rows and has a foot on the bottom row under the hitbox.
        EXPECT_GE(top_row(player, frame), 1u) << "frame " << frame;
        bool foot = false;
        for (std::uint32_t x = 5; x <= 9; ++x)
            foot = foot || player.opaque(frame * 15 + x, 14);
        EXPECT_TRUE(foot) << "frame " << frame;
    }
}

TEST(SpriteAssets, PlayerBobsOnePixelLowerInTheSecondAndFifthWalkFrames)
{
    const Picture player = decode(assets::sprites_player_png);
    ASSERT_EQ(player.width, 135u);
    const std::uint32_t standing = top_row(player, 0);
    for (std::uint32_t frame = 1; frame < 9; ++frame)
        EXPECT_EQ(top_row(player, frame), standing + ((frame == 2 || frame == 5) ? 1 : 0))
            << "frame " << frame;
}

TEST(SpriteAssets, PlayerFacesRightWithTwoEyesInEveryFrame)
{
    const Picture player = decode(assets::sprites_player_png);
    ASSERT_EQ(player.width, 135u);
    for (std::uint32_t frame = 0; frame < 9; ++frame) {
        std::vector<std::uint32_t> eye_columns;
        for (std::uint32_t y = 0; y < 15; ++y)
            for (std::uint32_t x = 0; x < 15; ++x)
                if (player.at(frame * 15 + x, y) == Rgba{0, 0, 0, 255}) eye_columns.push_back(x);
        ASSERT_EQ(eye_columns.size(), 2u) << "frame " << frame;
        // The frame's middle is x = 7.5; the eyes sit on its right.
        EXPECT_GT(eye_columns[0] + eye_columns[1], 15u) << "frame " << frame;
    }
}

} // namespace
} // namespace druvel
