/*
 * Turns a room's cells into a batch of textured quads and draws that batch into a texture of its
 * own. room_image_batch works in cell units with y upwards, pairing for each wall quarter a piece
 * of the atlas with its place in the room, and adds the previews after all the walls.
 * render_room_image then uploads the finished batch, sets the program's inputs and draws, passing
 * on the first error it meets.
 */
#include "game/room_image.hpp"

#include "base/fatal.hpp"
#include "game/room_preview.hpp"
#include "game/room_shades.hpp"
#include "game/view.hpp"
#include "graphics/sprite_program.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace druvel::game {

namespace {

constexpr float eight_fifteenths = 8.0f / 15.0f; // 0.53333336: the quarters split a cell 8 | 7 across
constexpr float seven_fifteenths = 7.0f / 15.0f; // 0.46666667 ... and 7 | 8 up

// Quarter q of wall tile k in the atlas. Image rows count from the top.
graphics::AtlasRect wall_quarter(graphics::AtlasRect sheet, std::uint8_t tile, Quarter q)
{
    // The wall tiles lie side by side, 15 pixels each: tile 2 starts at x0 + 30, and its bottom
    // right quarter spans x0 + 38 to x0 + 45 and y0 + 8 to y0 + 15.
    const std::uint32_t x = sheet.x0 + 15u * tile;
    const std::uint32_t y = sheet.y0;
    switch (q) {
    case Quarter::TopLeft:
        return {x, y, x + 8, y + 8};
    case Quarter::TopRight:
        return {x + 8, y, x + 15, y + 8};
    case Quarter::BottomLeft:
        return {x, y + 8, x + 8, y + 15};
    case Quarter::BottomRight:
        break;
    }
    return {x + 8, y + 8, x + 15, y + 15};
}

// Gives a quarter the same size in fifteenths of a cell as wall_quarter gives it in pixels, so the
// wall art is not stretched. Here y grows upwards, so the top quarters begin 7/15 above the cell's
// floor: the top left one of cell (2, 3) covers image pixels 30 to 38 across and 52 to 60 up.
graphics::Bounds quarter_destination(float x, float y, Quarter q)
{
    switch (q) {
    case Quarter::TopLeft:
        return {x, y + seven_fifteenths, x + eight_fifteenths, y + 1.0f};
    case Quarter::TopRight:
        return {x + eight_fifteenths, y + seven_fifteenths, x + 1.0f, y + 1.0f};
    case Quarter::BottomLeft:
        return {x, y, x + eight_fifteenths, y + seven_fifteenths};
    case Quarter::BottomRight:
        break;
    }
    return {x + eight_fifteenths, y, x + 1.0f, y + seven_fifteenths};
}

struct Block {
    int x;
    int y;
    TileKind kind;
};

} // namespace

graphics::SpriteBatch room_image_batch(const Room& room, TileKind kind, graphics::AtlasRect wall_sheet,
                                       const RoomPreviews& previews)
{
    constexpr std::size_t reserved_vertices = 3600;
    graphics::SpriteBatch batch;
    batch.vertices.reserve(reserved_vertices);

    const graphics::Color wall_color = color_of(room_shades(kind)[1]);

    // Blocks wait here until every wall is in the batch. Their previews reach into the
    // neighbouring cells, and a wall added later would lie over that frame.
    std::vector<Block> blocks;
    for (int y = 0; y < room_size; ++y) {
        for (int x = 0; x < room_size; ++x) {
            const TileKind tile = room.tile(x, y);
            if (is_colored(tile)) blocks.push_back({x, y, tile});
            if (tile != TileKind::Wall) continue;
            const auto tiles = wall_quarter_tiles(room, x, y);
            // The index picks both the tile and the corner, so wall_quarter_tiles must give its
            // tiles in the order of Quarter's values.
            for (std::size_t q = 0; q < tiles.size(); ++q) {
                const auto quarter = static_cast<Quarter>(q);
                graphics::push_rect(
                    quarter_destination(static_cast<float>(x), static_cast<float>(y), quarter),
                    wall_quarter(wall_sheet, tiles[q], quarter), wall_color, batch);
            }
        }
    }

    for (const Block& block : blocks) {
        const auto& preview = previews[index(block.kind)];
        // Only the kinds that occur as blocks in this room need a preview; the check has to come
        // before the preview is dereferenced below.
        if (!preview) base::fatal("no preview for the room of kind " + std::to_string(index(block.kind)));
        const float x = static_cast<float>(block.x);
        const float y = static_cast<float>(block.y);
        // One pixel more on each side makes the quad 17 pixels wide: a block at (4, 2) covers 59
        // to 76 across and 29 to 46 up. At the room's border the frame on that side falls outside
        // the room's 0 to 15 range.
        graphics::push_rect(
            {x - one_fifteenth, y - one_fifteenth, x + 1.0f + one_fifteenth, y + 1.0f + one_fifteenth},
            *preview, graphics::white, batch);
    }
    return batch;
}

std::expected<gl::Texture, gl::GLError> render_room_image(gl::GlContext& gl, gl::Program& program,
                                                          const gl::Texture& atlas,
                                                          const graphics::SpriteBatch& batch)
{
    auto mesh = gl.create_mesh();
    if (!mesh) return std::unexpected(mesh.error());
    graphics::upload_batch(*mesh, batch);

    // All three inputs are set here, so the image does not depend on what an earlier use of the
    // program left in them.
    if (auto set = program.set_uniform(graphics::transform_slot, gl::UniformValue::Mat3{world_transform});
        !set)
        return std::unexpected(set.error());
    if (auto set = program.set_uniform(graphics::texture_slot, atlas); !set)
        return std::unexpected(set.error());
    if (auto set = program.set_uniform(graphics::alpha_slot, gl::UniformValue::Float{1.0f}); !set)
        return std::unexpected(set.error());

    auto texture = gl.create_texture(gl::TextureFormat::Rgba, room_image_pixels, room_image_pixels);
    if (!texture) return std::unexpected(texture.error());
    const auto framebuffer = gl.create_framebuffer(*texture);
    if (!framebuffer) return std::unexpected(framebuffer.error());
    // A new texture's contents are undefined; the open cells must come out transparent.
    gl.clear(&*framebuffer, 0.0f, 0.0f, 0.0f, 0.0f);
    if (auto drawn = gl.draw(program, *mesh, &*framebuffer); !drawn) return std::unexpected(drawn.error());
    // The move is needed because *texture is not a plain local name, so returning it bare would
    // ask for a copy.
    return std::move(*texture);
}

} // namespace druvel::game
