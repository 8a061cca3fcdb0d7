// The four shades of each room's colour, light to dark (see shades.hpp for what each is used for).
#pragma once

#include "game/shades.hpp"
#include "game/tile_kind.hpp"
#include "graphics/sprite_batch.hpp"

#include <array>

namespace druvel::game {

// C0..C3 of a coloured kind.
inline std::array<Rgb, 4> room_shades(TileKind colored)
{
    return shades_for_hue(tile_hue(colored));
}

// A shade as an opaque vertex colour or clear colour, each channel / 255.
inline graphics::Color color_of(Rgb shade)
{
    return {shade.r / 255.0f, shade.g / 255.0f, shade.b / 255.0f, 1.0f};
}

} // namespace druvel::game
