// The game's three animated sprite sheets: how many frames each holds side by side, the origin
// that the drawing code folds into a transform it rebuilds, and the transform from sprite pixels
// to the units the sheet is drawn in (world cells; window pixels for the speaker button).
#pragma once

#include "game/geometry.hpp"
#include "game/view.hpp"
#include "graphics/sprite_batch.hpp"
#include "graphics/texture_atlas.hpp"

#include <cstdint>

namespace druvel::game {

struct SheetLayout {
    std::uint32_t frames = 0;
    Vec2 origin;
    graphics::SpriteTransform transform{};
};

// Standing, six walking, rising, falling; each 15-pixel frame centred on the player's position.
inline constexpr SheetLayout player_layout{
    9, {0.0f, 0.0f}, {one_fifteenth, 0, 0, one_fifteenth, -0.5f, -0.5f}};
// Sound off, sound on; twice the sprite's size in window pixels.
inline constexpr SheetLayout speaker_layout{2, {0.0f, 0.0f}, {2, 0, 0, 2, 0, 0}};
// A dust mote by age (big, smaller, a single pixel), centred on the mote.
inline constexpr SheetLayout dust_layout{
    3, {2.0f, 2.0f}, {one_fifteenth, 0, 0, one_fifteenth, -two_fifteenths, -two_fifteenths}};

// The sheet whose frames split `placed`, the sheet's image in the atlas, as `layout` says.
graphics::SpriteSheet sprite_sheet(graphics::AtlasRect placed, const SheetLayout& layout);

} // namespace druvel::game
