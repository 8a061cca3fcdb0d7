// The four shades of each room's colour, light to dark (see shades.hpp for what each is used for).
#pragma once

#include "game/shades.hpp"
#include "game/tile_kind.hpp"

#include <array>

namespace druvel::game {

// C0..C3 of a coloured kind.
inline std::array<Rgb, 4> room_shades(TileKind coloured)
{
    return shades_for_hue(tile_hue(coloured));
}

} // namespace druvel::game
