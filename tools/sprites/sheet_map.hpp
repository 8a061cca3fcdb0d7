// A sprite sheet kept as readable text: a legend that gives every character a colour, then the
// frames, one character per pixel, one line per row. The frames are laid side by side, left to
// right, to make the sheet.
//
//     # comment
//     frame_size 4 4
//     frame_count 2
//     colour . 0 0 0 0
//     colour w 255 255 255 255
//     frame 0
//     .ww.
//     ...            (frame_size height lines of frame_size width characters)
//     frame 1
//     ...
#pragma once

#include "image.hpp"

#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace druvel::sprites {

struct SheetMap {
    std::uint32_t frame_width = 0;
    std::uint32_t frame_height = 0;
    std::map<char, Rgba> legend;
    std::vector<std::vector<std::string>> frames; // frames[i][row], each row frame_width characters
};

// Reads a map; the message of an error names the line at fault. Every colour of the legend must be
// fully opaque or transparent black, so the sheet needs no premultiplication when drawn.
std::expected<SheetMap, std::string> parse_sheet_map(std::string_view text);

// The sheet's pixels: frame i at x offset i * frame_width.
Image render_sheet(const SheetMap& map);

} // namespace druvel::sprites
