// Where building the game places every image in the atlas (the drawing tests check these against
// the real construction), and the game's sprite sheets over them, for tests and benchmarks that
// draw the game's sprites without building a game.
#pragma once

#include "game/sprite_sheets.hpp"
#include "graphics/texture_atlas.hpp"

#include <cstddef>
#include <cstdint>

namespace druvel::test {

inline constexpr graphics::AtlasRect wall_sheet_rect{1, 1, 76, 16};
// The 17 x 17 preview of the room of coloured kind `kind`, in kind order after the walls.
constexpr graphics::AtlasRect preview_rect(std::size_t kind)
{
    const auto x = static_cast<std::uint32_t>(77 + 18 * kind);
    return {x, 1, x + 17, 18};
}
inline constexpr graphics::AtlasRect player_sheet_rect{275, 1, 410, 16};
inline constexpr graphics::AtlasRect speaker_sheet_rect{411, 1, 429, 12};
inline constexpr graphics::AtlasRect dust_sheet_rect{430, 1, 442, 5};

inline graphics::SpriteSheet player_sheet()
{
    return game::sprite_sheet(player_sheet_rect, game::player_layout);
}
inline graphics::SpriteSheet speaker_sheet()
{
    return game::sprite_sheet(speaker_sheet_rect, game::speaker_layout);
}
inline graphics::SpriteSheet dust_sheet()
{
    return game::sprite_sheet(dust_sheet_rect, game::dust_layout);
}

} // namespace druvel::test
