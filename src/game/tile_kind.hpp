// The thirteen kinds of room cell. The eleven coloured kinds come first: each is a solid block
// that leads into the room of its colour, and each is also that room's key. Then open space and
// plain wall.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace druvel::game {

enum class TileKind : std::uint8_t {
    Red,
    Orange,
    Yellow,
    Green,
    Teal,
    Aqua,
    Cyan,
    Blue,
    Purple,
    Magenta,
    Fuchsia,
    Empty,
    Wall,
};

inline constexpr std::size_t colored_kind_count = 11;

constexpr bool is_colored(TileKind kind)
{
    return static_cast<std::size_t>(kind) < colored_kind_count;
}

// The character that stands for each kind in a room text, in kind order.
inline constexpr char tile_characters[] = {'R', 'O', 'Y', 'G', 'T', 'A', 'C', 'B', 'P', 'M', 'F', ' ', '#'};

// The kind a room-text character stands for, if any.
constexpr std::optional<TileKind> tile_kind_from_character(char32_t character)
{
    for (std::size_t i = 0; i < sizeof tile_characters; ++i)
        if (character == static_cast<char32_t>(tile_characters[i])) return static_cast<TileKind>(i);
    return std::nullopt;
}

// Hue in degrees of a coloured kind, from which its room's shades are made.
inline constexpr float tile_hues[colored_kind_count] = {0, 26, 57, 129, 155, 166, 199, 225, 255, 300, 335};

constexpr float tile_hue(TileKind kind)
{
    return tile_hues[static_cast<std::size_t>(kind)];
}

} // namespace druvel::game
