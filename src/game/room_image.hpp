// A room drawn once, at start-up, into its own 225 x 225 texture (15 pixels per cell): walls
// put together from quarters of the wall tiles, and every coloured block showing the preview of
// the room it leads to. Drawing a room is then a single textured quad.
#pragma once

#include "game/room.hpp"
#include "gl/gl_context.hpp"
#include "graphics/sprite_batch.hpp"
#include "graphics/texture_atlas.hpp"

#include <array>
#include <optional>

namespace druvel::game {

inline constexpr std::uint32_t room_image_pixels = 225;

// Where each room's preview was placed in the atlas, by kind.
using RoomPreviews = std::array<std::optional<graphics::AtlasRect>, colored_kind_count>;

// The quads of a room image in cell units: every wall's four quarters in cell order, then every
// block's preview, its frame lying on the neighbouring cells' edge pixels. `wall_sheet` is where
// the five wall tiles sit in the atlas. A block whose room has no preview stops the game.
graphics::SpriteBatch room_image_batch(const Room& room, TileKind kind, graphics::AtlasRect wall_sheet,
                                       const RoomPreviews& previews);

// Draws the batch with `program` and the atlas into a new transparent 225 x 225 texture. The
// framebuffer and mesh used for it are released before returning.
std::expected<gl::Texture, gl::GLError> render_room_image(gl::GlContext& gl, gl::Program& program,
                                                          const gl::Texture& atlas,
                                                          const graphics::SpriteBatch& batch);

} // namespace druvel::game
