/*
 * Checks where a texture atlas puts its images and how their pixels reach GL. The placement tests
 * call allocate on an atlas made without a GL context and look at the rectangles and the placed
 * list. The upload tests create the atlas through a fake GL and compare the calls and bytes it
 * recorded. Rectangles are half open, with x1 and y1 just past the image. Results depend on the
 * order of the calls, so expected lists follow the order of the sizes.
 */
#include "fake_gl.hpp"
#include "game_atlas.hpp"
#include "graphics/texture_atlas.hpp"
#include "png_bytes.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace druvel::graphics {
namespace {

using test::FakeGl;
using testing::ElementsAre;
using Calls = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

struct Size {
    std::uint32_t w;
    std::uint32_t h;
};

// The packer does not depend on the atlas being 1024 square.
TextureAtlas sized(std::uint32_t width, std::uint32_t height)
{
    TextureAtlas atlas;
    atlas.width = width;
    atlas.height = height;
    return atlas;
}

// Places the sizes in the order given, all in the same atlas. A size that does not fit fails the
// test without stopping it and is left out, so the result is then shorter than `sizes`.
std::vector<AtlasRect> place_all(TextureAtlas& atlas, const std::vector<Size>& sizes)
{
    std::vector<AtlasRect> rects;
    for (const Size& size : sizes) {
        auto rect = atlas.allocate(size.w, size.h);
        EXPECT_TRUE(rect.has_value()) << size.w << " x " << size.h << ": " << rect.error();
        if (rect) rects.push_back(*rect);
    }
    return rects;
}

TEST(TextureAtlas, FirstImageOfAnySizeGoesToOneOne)
{
    // 1022 is the largest side that fits: 1 + 1022 = 1023, which leaves the last column or row of
    // 1024 free.
    for (const Size size : {Size{1, 1}, Size{75, 15}, Size{1022, 1022}, Size{1022, 1}, Size{1, 1022}}) {
        TextureAtlas atlas;
        auto rect = atlas.allocate(size.w, size.h);
        ASSERT_TRUE(rect.has_value()) << size.w << " x " << size.h;
        EXPECT_EQ(*rect, (AtlasRect{1, 1, 1 + size.w, 1 + size.h}));
        EXPECT_THAT(atlas.placed, ElementsAre(*rect));
    }
}

TEST(TextureAtlas, PlacesAlongARowThenStartsTheNextOnePixelUnderIt)
{
    // With 64 pixels an image may end at 63 at most. The second starts at 31 + 1 = 32 and ends at
    // 62; a third beside it would end at 93, so it goes down to y = 11 + 1 = 12.
    TextureAtlas atlas = sized(64, 64);
    EXPECT_THAT(place_all(atlas, {{30, 10}, {30, 10}, {30, 10}}),
                ElementsAre(AtlasRect{1, 1, 31, 11}, AtlasRect{32, 1, 62, 11}, AtlasRect{1, 12, 31, 22}));
}

TEST(TextureAtlas, NewRowStartsUnderTheLowestEndingImageInTheWayAndFillsGapsUnderTallerOnes)
{
    TextureAtlas atlas = sized(64, 64);
    // The short image ends at 11: the new row starts at 12, where the space under it is free
    // but the tall image's column is not.
    EXPECT_THAT(place_all(atlas, {{30, 20}, {30, 10}, {30, 10}}),
                ElementsAre(AtlasRect{1, 1, 31, 21}, AtlasRect{32, 1, 62, 11}, AtlasRect{32, 12, 62, 22}));
}

TEST(TextureAtlas, GameImagesLandWhereTheGameExpectsThem)
{
    // The order is part of the test, as the images share one row. The first ends at 76, the eleven
    // 17 wide ones start at 77 and then every 18 pixels, so number 10 is at 77 + 180 = 257, and
    // the last three start at 275, 411 and 430.
    std::vector<Size> sizes{{75, 15}};
    for (int kind = 0; kind < 11; ++kind)
        sizes.push_back({17, 17});
    sizes.insert(sizes.end(), {{135, 15}, {18, 11}, {12, 4}});
    std::vector<AtlasRect> expected{test::wall_sheet_rect};
    for (std::size_t kind = 0; kind < 11; ++kind)
        expected.push_back(test::preview_rect(kind));
    expected.insert(expected.end(),
                    {test::player_sheet_rect, test::speaker_sheet_rect, test::dust_sheet_rect});
    EXPECT_EQ(test::preview_rect(10), (AtlasRect{257, 1, 274, 18}));

    TextureAtlas atlas;
    EXPECT_EQ(place_all(atlas, sizes), expected);
}

TEST(TextureAtlas, ImagesKeepAFreePixelFromTheRightAndBottomEdges)
{
    const struct {
        Size first;
        Size second;
        std::optional<AtlasRect> placed; // none: overflow
    } cases[] = {
        // Right edge: x1 may reach 1023, never 1024; a wider image moves to the next row.
        {{20, 10}, {1001, 5}, AtlasRect{22, 1, 1023, 6}},
        {{20, 10}, {1002, 5}, AtlasRect{1, 12, 1003, 17}},
        // Bottom edge: y1 may reach 1023, never 1024.
        {{1022, 500}, {1022, 521}, AtlasRect{1, 502, 1023, 1023}},
        {{1022, 500}, {1022, 522}, std::nullopt},
        // 1022 high fits in the first row only.
        {{10, 10}, {5, 1022}, AtlasRect{12, 1, 17, 1023}},
        {{1022, 1}, {5, 1022}, std::nullopt},
        {{1022, 1}, {5, 1020}, AtlasRect{1, 3, 6, 1023}},
        {{1022, 1}, {5, 1021}, std::nullopt},
    };
    // After a 20 x 10 image the next free x is 22, and 22 + 1001 = 1023 just fits. After 1022 x
    // 500 the next free y is 502, and 502 + 521 = 1023 just fits.
    for (const auto& c : cases) {
        TextureAtlas atlas;
        ASSERT_TRUE(atlas.allocate(c.first.w, c.first.h).has_value());
        auto rect = atlas.allocate(c.second.w, c.second.h);
        const std::string label = std::to_string(c.second.w) + " x " + std::to_string(c.second.h);
        if (c.placed) {
            ASSERT_TRUE(rect.has_value()) << label;
            EXPECT_EQ(*rect, *c.placed) << label;
        } else {
            // `*rect` is read only when this check fails, which is when there is a rectangle to
            // print.
            ASSERT_FALSE(rect.has_value()) << label << " placed at " << *rect;
            EXPECT_EQ(rect.error().message, "Texture atlas overflow");
            EXPECT_EQ(atlas.placed.size(), 1u) << label;
        }
    }
}

TEST(TextureAtlas, ImageThatCanNeverFitOverflowsAndRecordsNothing)
{
    for (const Size size : {Size{1023, 1}, Size{1, 1023}, Size{1024, 1024}, Size{5000, 2}}) {
        TextureAtlas atlas;
        auto rect = atlas.allocate(size.w, size.h);
        ASSERT_FALSE(rect.has_value()) << size.w << " x " << size.h;
        EXPECT_EQ(rect.error().message, "Texture atlas overflow");
        EXPECT_TRUE(atlas.placed.empty());
    }
}

TEST(TextureAtlas, PlacedImagesNeverComeCloserThanOnePixel)
{
    TextureAtlas atlas = sized(256, 256);
    // The fixed seed gives the same numbers on each run, so a failure can be repeated. Unsigned
    // arithmetic wraps by definition, and the shift drops the low bits, which vary least in such a
    // generator. Results lie in 1 to `limit`.
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t limit) {
        seed = seed * 1664525u + 1013904223u;
        return 1 + (seed >> 8) % limit;
    };
    // Random sizes until the atlas is full.
    for (int failures = 0; failures < 20;) {
        // Refusals are counted in total, not in a row: after a large image is refused, a smaller
        // one may still find room.
        if (!atlas.allocate(next(40), next(40))) ++failures;
    }
    // With few images placed, the pair checks below would pass while showing little.
    ASSERT_GT(atlas.placed.size(), 20u);
    for (std::size_t i = 0; i < atlas.placed.size(); ++i) {
        const AtlasRect& a = atlas.placed[i];
        EXPECT_TRUE(a.x0 >= 1 && a.y0 >= 1 && a.x1 <= 255 && a.y1 <= 255) << a;
        for (std::size_t j = i + 1; j < atlas.placed.size(); ++j) {
            const AtlasRect& b = atlas.placed[j];
            // The comparisons are strict because x1 and y1 lie outside the image: ending at 31 and
            // starting at 32 leaves column 31 free, while ending and starting at 31 would touch. A
            // gap on one axis is enough.
            const bool apart = a.x1 < b.x0 || b.x1 < a.x0 || a.y1 < b.y0 || b.y1 < a.y0;
            EXPECT_TRUE(apart) << a << " and " << b;
        }
    }
}

TEST(TextureAtlas, SplitFramesCutsTheSheetIntoEqualColumns)
{
    // A frame is as wide as the sheet's width over the count: 18 / 2 = 9, 12 / 3 = 4, and 135 / 9
    // = 15 for the player below. Neighbouring frames share an edge.
    EXPECT_EQ(split_frames({411, 1, 429, 12}, 2),
              (std::vector<AtlasRect>{{411, 1, 420, 12}, {420, 1, 429, 12}}));
    EXPECT_EQ(split_frames({430, 1, 442, 5}, 3),
              (std::vector<AtlasRect>{{430, 1, 434, 5}, {434, 1, 438, 5}, {438, 1, 442, 5}}));
    const auto player = split_frames({275, 1, 410, 16}, 9);
    ASSERT_EQ(player.size(), 9u);
    EXPECT_EQ(player[0], (AtlasRect{275, 1, 290, 16}));
    EXPECT_EQ(player[8], (AtlasRect{395, 1, 410, 16}));
    // Integer division: a width that does not divide leaves the last columns out.
    EXPECT_EQ(split_frames({0, 0, 11, 2}, 3),
              (std::vector<AtlasRect>{{0, 0, 3, 2}, {3, 0, 6, 2}, {6, 0, 9, 2}}));
}

class AtlasUploadTest : public testing::Test {
  protected:
    // A failed ASSERT here skips the test body, so the tests can use `atlas` unchecked. Clearing
    // the calls leaves them just the ones they cause themselves.
    void SetUp() override
    {
        auto made = create_texture_atlas(gl);
        ASSERT_TRUE(made.has_value());
        atlas = std::move(*made);
        fake.clear_calls();
    }

    // The order matters: gl is built from the fake's functions, and members are destroyed in
    // reverse, so the atlas goes while the context and the fake still exist.
    FakeGl fake;
    gl::GlContext gl{fake.functions()};
    TextureAtlas atlas;
};

TEST_F(AtlasUploadTest, AtlasIsAnEmptyRgbaTextureOf1024Square)
{
    EXPECT_EQ(atlas.texture.width, 1024u);
    EXPECT_EQ(atlas.texture.height, 1024u);
    EXPECT_EQ(atlas.texture.format, gl::TextureFormat::Rgba);
    EXPECT_EQ(atlas.texture.handle.name(), 1u);
    EXPECT_TRUE(atlas.placed.empty());
}

TEST_F(AtlasUploadTest, AddPixelsUploadsTheBytesIntoThePlacedRectangle)
{
    // Pushes the next image to x = 76 + 1 = 77, so that the upload's offsets differ from those of
    // a first image. Reserving the space makes no GL call, as the list below shows.
    ASSERT_TRUE(atlas.allocate(75, 15).has_value());
    const Bytes pixels{1, 2, 3, 255, 4, 5, 6, 0, 7, 8, 9, 128, 10, 11, 12, 255, 13, 14, 15, 255, 0, 0, 0, 0};
    auto rect = atlas.add_pixels(pixels, 3, 2);
    ASSERT_TRUE(rect.has_value());
    EXPECT_EQ(*rect, (AtlasRect{77, 1, 80, 3}));
    EXPECT_EQ(fake.calls(),
              (Calls{"glBindTexture(GL_TEXTURE_2D, 1)",
                     "glTexSubImage2D(GL_TEXTURE_2D, 0, 77, 1, 3, 2, GL_RGBA, GL_UNSIGNED_BYTE, data)"}));
    ASSERT_EQ(fake.texture_uploads().size(), 1u);
    EXPECT_EQ(fake.texture_uploads()[0].texture, 1u);
    // The pixel 4, 5, 6, 0 keeps its colour although it is fully transparent: nothing is
    // multiplied by alpha.
    EXPECT_EQ(fake.texture_uploads()[0].bytes, pixels);
}

TEST_F(AtlasUploadTest, OverflowUploadsNothing)
{
    auto rect = atlas.add_pixels(Bytes(1023 * 4, 255), 1023, 1);
    ASSERT_FALSE(rect.has_value());
    EXPECT_EQ(rect.error().message, "Texture atlas overflow");
    // Not even the bind may happen, so the space has to be found before GL is touched.
    EXPECT_EQ(fake.calls(), Calls{});
}

TEST_F(AtlasUploadTest, AnyPngBecomesEightBitRgba)
{
    // 2 x 2 images; the expected RGBA bytes, rows top first.
    const std::vector<std::uint8_t> palette{10, 20, 30, 255, 200, 100, 50, 0}; // two RGBA entries
    // `pixels` is laid out as `format` says; in the palette case it holds indices into `colormap`.
    // Formats without alpha come out with 255, and a grey 64 becomes 64, 64, 64, 255.
    const struct {
        std::string name;
        png_uint_32 format;
        Bytes pixels;
        Bytes colormap;
        Bytes rgba;
    } cases[] = {
        {"rgba",
         PNG_FORMAT_RGBA,
         {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 1, 2, 3, 4},
         {},
         {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 1, 2, 3, 4}},
        {"rgb",
         PNG_FORMAT_RGB,
         {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 8, 7},
         {},
         {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 8, 7, 255}},
        {"grey",
         PNG_FORMAT_GRAY,
         {0, 64, 128, 255},
         {},
         {0, 0, 0, 255, 64, 64, 64, 255, 128, 128, 128, 255, 255, 255, 255, 255}},
        {"grey and alpha",
         PNG_FORMAT_GA,
         {0, 255, 64, 0, 128, 255, 255, 10},
         {},
         {0, 0, 0, 255, 64, 64, 64, 0, 128, 128, 128, 255, 255, 255, 255, 10}},
        {"palette",
         PNG_FORMAT_RGBA_COLORMAP,
         {0, 1, 1, 0},
         palette,
         {10, 20, 30, 255, 200, 100, 50, 0, 200, 100, 50, 0, 10, 20, 30, 255}},
    };
    for (const auto& c : cases) {
        const Bytes png = test::encode_png(c.pixels, 2, 2, c.format, c.colormap);
        // The images share one atlas, so their positions differ and only their sizes are checked;
        // the last upload is this image's.
        auto rect = atlas.add_image(png);
        ASSERT_TRUE(rect.has_value()) << c.name;
        EXPECT_EQ(rect->x1 - rect->x0, 2u) << c.name;
        EXPECT_EQ(rect->y1 - rect->y0, 2u) << c.name;
        ASSERT_FALSE(fake.texture_uploads().empty());
        EXPECT_EQ(fake.texture_uploads().back().bytes, c.rgba) << c.name;
    }
}

TEST_F(AtlasUploadTest, BytesThatAreNotAnImageAreAnErrorAndPlaceNothing)
{
    const Bytes garbage{'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
    auto rect = atlas.add_image(garbage);
    ASSERT_FALSE(rect.has_value());
    EXPECT_TRUE(rect.error().message.starts_with("could not decode image: ")) << rect.error();
    EXPECT_TRUE(atlas.placed.empty());
    EXPECT_EQ(fake.calls(), Calls{});
}

} // namespace
} // namespace druvel::graphics
