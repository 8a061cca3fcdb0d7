// The game's own pictures on a real OpenGL ES driver: room images put together from wall
// quarters and previews, the atlas after construction, and a whole first frame.
#include "assets.hpp"
#include "game/new_game.hpp"
#include "game/render.hpp"
#include "game/room_image.hpp"
#include "game/room_preview.hpp"
#include "game/room_shades.hpp"
#include "game_atlas.hpp"
#include "gl_offscreen.hpp"
#include "graphics/png_image.hpp"
#include "graphics/sprite_program.hpp"
#include "graphics/texture_atlas.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace druvel::game {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(Rgba, Rgba) = default;
};

std::ostream& operator<<(std::ostream& out, Rgba c)
{
    return out << '(' << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ')';
}

Rgba opaque(Rgb c)
{
    return {c.r, c.g, c.b, 255};
}

// Channels may differ by one from the exact product: the driver rounds texel times tint.
bool close_to(Rgba seen, Rgba want)
{
    return std::abs(seen.r - want.r) <= 1 && std::abs(seen.g - want.g) <= 1 &&
           std::abs(seen.b - want.b) <= 1 && seen.a == want.a;
}

// A picture read back from GL: rows bottom first, so (x, y) counts from the bottom-left corner.
struct Picture {
    Bytes bytes;
    int width = 0;
    Rgba at(int x, int y) const
    {
        const auto i = static_cast<std::size_t>((y * width + x) * 4);
        return {bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]};
    }
};

// The wall sheet as decoded RGBA rows, top first.
Picture wall_sheet_rows()
{
    auto image = graphics::decode_png(assets::sprites_wall_png);
    if (!image) ADD_FAILURE() << "the wall sheet does not decode: " << image.error();
    return {image ? std::move(image->pixels) : Bytes{}, image ? static_cast<int>(image->width) : 0};
}

class GameDrawingTest : public testing::Test {
  protected:
    // The colour texture's pixels, through a framebuffer on it.
    Picture read_texture(const gl::Texture& texture, int x, int y, int w, int h)
    {
        const gl::Framebuffer framebuffer = gl.create_framebuffer(texture).value();
        return {context.read_pixels(x, y, w, h), w};
    }

    test::GlOffscreen context;
    gl::GlContext gl{context.functions()};
};

TEST_F(GameDrawingTest, RoomImageBuildsWallsFromQuartersAndBlocksFromPreviews)
{
    gl::Program program = *graphics::create_sprite_program(gl);
    graphics::TextureAtlas atlas = *graphics::create_texture_atlas(gl);
    const graphics::AtlasRect wall_sheet = *atlas.add_image(assets::sprites_wall_png);

    // In open space: a lone wall, a horizontal run, a vertical run and a Green block, whose
    // preview is the Blue room's.
    Room room;
    room.tile(7, 7) = TileKind::Wall;
    for (int x = 1; x <= 3; ++x)
        room.tile(x, 11) = TileKind::Wall;
    for (int y = 1; y <= 3; ++y)
        room.tile(11, y) = TileKind::Wall;
    room.tile(4, 3) = TileKind::Green;
    RoomPreviews previews;
    const Room blue_room = *parse_room(std::string_view(
        reinterpret_cast<const char*>(assets::rooms_blue_txt.data()), assets::rooms_blue_txt.size()));
    const PreviewPixels preview = preview_pixels(blue_room, TileKind::Blue);
    previews[index(TileKind::Green)] = *atlas.add_pixels(preview, preview_size, preview_size);

    const gl::Texture image = *render_room_image(
        gl, program, atlas.texture, room_image_batch(room, TileKind::Orange, wall_sheet, previews));
    ASSERT_EQ(image.width, 225u);
    const Picture picture = read_texture(image, 0, 0, 225, 225);

    // Wall cells show whole tiles in the room's wall shade: image row r of the tile is the
    // cell's pixel row 14 - r counted from the bottom.
    const Picture sheet = wall_sheet_rows();
    const Rgb tint = room_shades(TileKind::Orange)[1];
    struct Case {
        const char* name;
        int cell_x, cell_y, tile;
    };
    for (const Case c :
         {Case{"lone wall", 7, 7, 0}, Case{"horizontal run", 2, 11, 1}, Case{"vertical run", 11, 2, 2}}) {
        for (int r = 0; r < 15; ++r) {
            for (int column = 0; column < 15; ++column) {
                const int top_row = sheet.width * 4 * r;
                const auto texel = [&](int channel) {
                    return sheet
                        .bytes[static_cast<std::size_t>(top_row + (c.tile * 15 + column) * 4 + channel)];
                };
                Rgba want{texel(0) * tint.r / 255, texel(1) * tint.g / 255, texel(2) * tint.b / 255,
                          texel(3)};
                if (want.a == 0) want = {};
                const Rgba seen = picture.at(c.cell_x * 15 + column, c.cell_y * 15 + 14 - r);
                ASSERT_TRUE(close_to(seen, want)) << c.name << " at tile pixel " << column << ", " << r
                                                  << ": " << seen << " instead of " << want;
            }
        }
    }

    // The block shows the preview's 15 x 15 inside exactly, its frame on the neighbours' edges.
    for (int py = 0; py < preview_size; ++py) {
        for (int px = 0; px < preview_size; ++px) {
            const auto i = static_cast<std::size_t>(((preview_size - 1 - py) * preview_size + px) * 4);
            const Rgba want{preview[i], preview[i + 1], preview[i + 2], preview[i + 3]};
            ASSERT_EQ(picture.at(4 * 15 - 1 + px, 3 * 15 - 1 + py), want)
                << "preview pixel " << px << ", " << py;
        }
    }
    EXPECT_EQ(picture.at(100, 200), Rgba{}) << "open space stays transparent";
}

TEST_F(GameDrawingTest, ConstructionFillsTheAtlasInOrderAndDrawsTheBlueRoom)
{
    Game game = new_game(gl, std::make_shared<mixer::Mixer>());
    ASSERT_EQ(game.current_room, TileKind::Blue);
    EXPECT_EQ(game.mixer->voice_count(), 1u) << "only the music plays";
    const std::optional<mixer::Voice> music = game.mixer->voice(game.music_voice);
    ASSERT_TRUE(music.has_value());
    EXPECT_EQ(music->volume, 0.5f);
    EXPECT_TRUE(music->looping);
    EXPECT_EQ(music->position, 0u);
    EXPECT_EQ(music->sound.size(), 2u * 2457792u) << "the whole music, untrimmed, in two channels";
    EXPECT_EQ(music->sound.use_count(), 2) << "the voice holds the music; the game does not (this copy aside)";
    // The sheets are where the tests' atlas layout says, with the game's frames and transforms.
    const struct {
        const graphics::SpriteSheet& built;
        graphics::SpriteSheet expected;
    } sheets[] = {{game.player_sprite, test::player_sheet()},
                  {game.speaker_sprite, test::speaker_sheet()},
                  {game.dust_sprite, test::dust_sheet()}};
    for (const auto& sheet : sheets) {
        EXPECT_EQ(sheet.built.frames, sheet.expected.frames);
        EXPECT_EQ(sheet.built.origin, sheet.expected.origin);
        EXPECT_EQ(sheet.built.transform, sheet.expected.transform);
    }
    EXPECT_EQ(game.player_sprite.frames.front(), (graphics::AtlasRect{275, 1, 290, 16}));

    // Every preview sits at its place in the atlas, pixel for pixel.
    for (std::size_t k = 0; k < colored_kind_count; ++k) {
        const auto kind = static_cast<TileKind>(k);
        const graphics::AtlasRect at = test::preview_rect(k);
        const Picture stored =
            read_texture(game.atlas_texture, static_cast<int>(at.x0), static_cast<int>(at.y0), 17, 17);
        const PreviewPixels want = preview_pixels(game.rooms[k], kind);
        EXPECT_EQ(stored.bytes, Bytes(want.begin(), want.end())) << "preview of kind " << k;
    }

    render(game, gl);
    const Picture frame{context.read_pixels(0, 0, 675, 675), 675};
    const auto blue = room_shades(TileKind::Blue);
    // One cell is 45 window pixels; (x, y) here is the centre of a cell.
    const auto cell_centre = [&](int x, int y) { return frame.at(x * 45 + 22, y * 45 + 22); };
    EXPECT_EQ(cell_centre(7, 7), opaque(blue[0])) << "open space shows the background";
    EXPECT_EQ(cell_centre(0, 7), opaque(blue[1])) << "a wall's white centre in the wall shade";

    // Blocks show their room's preview: one preview pixel is three window pixels. Green's
    // block at (13, 1): Green's open cell (7, 7) and its walled corner (0, 0).
    const auto in_block = [&](int block_x, int block_y, int cell_x, int cell_y) {
        return frame.at((block_x * 15 + cell_x) * 3 + 1, (block_y * 15 + cell_y) * 3 + 1);
    };
    const auto green = room_shades(TileKind::Green);
    EXPECT_EQ(in_block(13, 1, 7, 7), opaque(green[0]));
    EXPECT_EQ(in_block(13, 1, 0, 0), opaque(green[1]));
    const auto purple = room_shades(TileKind::Purple);
    EXPECT_EQ(in_block(5, 12, 7, 7), opaque(purple[0])) << "the Purple block at (5, 12)";

    // Every room's background reaches the window in its exact shade (no colour encoding on the
    // way): it shows in the open cells of each room's layout.
    for (std::size_t k = 0; k < colored_kind_count; ++k) {
        game.current_room = static_cast<TileKind>(k);
        render(game, gl);
        const Picture room{context.read_pixels(0, 0, 675, 675), 675};
        const Rgba want = opaque(room_shades(game.current_room)[0]);
        bool seen = false;
        for (int y = 0; y < room_size && !seen; ++y)
            for (int x = 0; x < room_size && !seen; ++x)
                if (game.rooms[k].tile(x, y) == TileKind::Empty && room.at(x * 45 + 22, y * 45 + 40) == want)
                    seen = true;
        EXPECT_TRUE(seen) << "no open cell of room " << k << " shows " << want;
    }
}

} // namespace
} // namespace druvel::game
