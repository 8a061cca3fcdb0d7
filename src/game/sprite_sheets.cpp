/*
 * Builds a drawable sheet by splitting its atlas rectangle into the layout's frames.
 */
#include "game/sprite_sheets.hpp"

namespace druvel::game {

graphics::SpriteSheet sprite_sheet(graphics::AtlasRect placed, const SheetLayout& layout)
{
    return {graphics::split_frames(placed, layout.frames), layout.origin, layout.transform};
}

} // namespace druvel::game
