#include "contact_sheet.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace druvel::sprites {
namespace {

constexpr std::uint32_t margin = 16;
constexpr std::uint32_t frame_gap = 12;
constexpr std::uint32_t cell_pixels = 45;  // one room cell in the 675-pixel window
constexpr std::uint32_t screen_scale = 3;  // window pixels per sprite pixel
constexpr std::uint32_t speaker_scale = 2; // the speaker is drawn in window pixels, doubled
constexpr std::uint32_t checker_size = 4;
constexpr Rgba page{40, 40, 46, 255};
constexpr Rgba checker_light{96, 96, 104, 255};
constexpr Rgba checker_dark{80, 80, 88, 255};

// Two rooms' shades, light to dark: background, walls, dust.
struct RoomColors {
    Rgba background;
    Rgba wall;
    Rgba dust;
};
constexpr RoomColors blue_room{{141, 150, 179, 255}, {99, 113, 153, 255}, {77, 87, 120, 255}};
constexpr RoomColors red_room{{179, 141, 141, 255}, {153, 99, 99, 255}, {120, 77, 77, 255}};

// A strip of room, top row first: '#' wall, '.' open. Outside the strip counts as wall, as outside
// a room does. The player's frames stand on the floor in the row above it.
constexpr std::array<std::string_view, 6> room_strip{
    "##########....#############", "#.....#.......##.....#....#", "#.###.#..#...####...###...#",
    "#.....................#....", "#..........................", "###########################",
};

std::uint32_t frame_row_height(const Image& sheet, std::uint32_t scale)
{
    return sheet.height * scale;
}

void fill(Image& target, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h, Rgba color)
{
    for (std::uint32_t py = y; py < y + h; ++py)
        for (std::uint32_t px = x; px < x + w; ++px)
            target.set(px, py, color);
}

void checkerboard(Image& target, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h)
{
    for (std::uint32_t py = 0; py < h; ++py)
        for (std::uint32_t px = 0; px < w; ++px)
            target.set(x + px, y + py,
                       ((px / checker_size + py / checker_size) % 2 == 0) ? checker_light : checker_dark);
}

// Frames of `frame_width` pixels, enlarged, each on its own checkerboard, left to right.
std::uint32_t draw_frames(Image& target, const Image& sheet, std::uint32_t frame_width, std::uint32_t scale,
                          std::uint32_t y)
{
    const std::uint32_t count = sheet.width / frame_width;
    for (std::uint32_t f = 0; f < count; ++f) {
        const std::uint32_t x = margin + f * (frame_width * scale + frame_gap);
        checkerboard(target, x, y, frame_width * scale, sheet.height * scale);
        stamp(target, crop(sheet, f * frame_width, 0, frame_width, sheet.height), x, y, scale);
    }
    return frame_row_height(sheet, scale);
}

// The sprite multiplied by a colour, as the vertex colour does in the game.
Image tinted(const Image& source, Rgba tint)
{
    Image out = source;
    for (std::uint32_t y = 0; y < out.height; ++y) {
        for (std::uint32_t x = 0; x < out.width; ++x) {
            const Rgba c = out.at(x, y);
            const auto mul = [](std::uint8_t a, std::uint8_t b) {
                return static_cast<std::uint8_t>((a * b + 127) / 255);
            };
            out.set(x, y, {mul(c.r, tint.r), mul(c.g, tint.g), mul(c.b, tint.b), c.a});
        }
    }
    return out;
}

bool is_wall(int column, int row)
{
    if (row < 0 || row >= static_cast<int>(room_strip.size())) return true;
    const std::string_view line = room_strip[static_cast<std::size_t>(row)];
    if (column < 0 || column >= static_cast<int>(line.size())) return true;
    return line[static_cast<std::size_t>(column)] == '#';
}

// Which wall tile a quarter takes from its vertical, horizontal and diagonal neighbours.
std::uint32_t quarter_tile(bool vertical, bool horizontal, bool diagonal)
{
    if (!vertical && !horizontal) return 0;
    if (horizontal && !vertical) return 1;
    if (vertical && !horizontal) return 2;
    return diagonal ? 4 : 3;
}

void draw_room(Image& target, const Sheets& sheets, const RoomColors& colors, std::uint32_t x0,
               std::uint32_t y0, bool muted)
{
    const auto columns = static_cast<std::uint32_t>(room_strip[0].size());
    const auto rows = static_cast<std::uint32_t>(room_strip.size());
    fill(target, x0, y0, columns * cell_pixels, rows * cell_pixels, colors.background);

    // The player's nine frames, one every other cell, and dust of every age after them; in the
    // game both are drawn before the room, so walls cover them.
    const Image player = sheets.player;
    for (std::uint32_t f = 0; f < 9; ++f)
        stamp(target, crop(player, f * 15, 0, 15, 15), x0 + (1 + 2 * f) * cell_pixels, y0 + 4 * cell_pixels,
              screen_scale);
    const Image dust = tinted(sheets.dust, colors.dust);
    const std::uint32_t dust_x = x0 + 20 * cell_pixels;
    const std::uint32_t floor_y = y0 + 5 * cell_pixels;
    for (std::uint32_t f = 0; f < 3; ++f)
        for (std::uint32_t m = 0; m < 3; ++m)
            stamp(target, crop(dust, f * 4, 0, 4, 4), dust_x + f * 60 + m * 16,
                  floor_y - 14 - f * 14 - (m % 2) * 10, screen_scale);

    const Image wall = tinted(sheets.wall, colors.wall);
    for (std::uint32_t row = 0; row < rows; ++row) {
        for (std::uint32_t column = 0; column < columns; ++column) {
            const int c = static_cast<int>(column);
            const int r = static_cast<int>(row);
            if (!is_wall(c, r)) continue;
            // Quarters: left/right 8 | 7 pixels, top/bottom 8 | 7 pixels.
            for (int qy = 0; qy < 2; ++qy) {
                for (int qx = 0; qx < 2; ++qx) {
                    const int dx = qx == 0 ? -1 : 1;
                    const int dy = qy == 0 ? -1 : 1;
                    const std::uint32_t tile =
                        quarter_tile(is_wall(c, r + dy), is_wall(c + dx, r), is_wall(c + dx, r + dy));
                    const std::uint32_t sx = qx == 0 ? 0 : 8;
                    const std::uint32_t sy = qy == 0 ? 0 : 8;
                    const std::uint32_t w = qx == 0 ? 8 : 7;
                    const std::uint32_t h = qy == 0 ? 8 : 7;
                    stamp(target, crop(wall, tile * 15 + sx, sy, w, h),
                          x0 + column * cell_pixels + sx * screen_scale,
                          y0 + row * cell_pixels + sy * screen_scale, screen_scale);
                }
            }
        }
    }

    // The button sits 8 window pixels from the left and the top.
    stamp(target, crop(sheets.speaker, muted ? 0 : 9, 0, 9, 11), x0 + 8, y0 + 8, speaker_scale);
}

} // namespace

Image contact_sheet(const Sheets& sheets)
{
    struct Row {
        const Image* sheet;
        std::uint32_t frame_width;
        std::uint32_t scale;
    };
    const Row rows[] = {
        {&sheets.wall, 15, 8},
        {&sheets.player, 15, 8},
        {&sheets.speaker, 9, 8},
        {&sheets.dust, 4, 16},
    };
    const std::uint32_t room_width = static_cast<std::uint32_t>(room_strip[0].size()) * cell_pixels;
    const std::uint32_t room_height = static_cast<std::uint32_t>(room_strip.size()) * cell_pixels;

    std::uint32_t width = room_width;
    std::uint32_t height = margin;
    for (const Row& row : rows) {
        const std::uint32_t count = row.sheet->width / row.frame_width;
        width = std::max(width, count * (row.frame_width * row.scale + frame_gap) - frame_gap);
        height += frame_row_height(*row.sheet, row.scale) + margin;
    }
    width += 2 * margin;
    height += 2 * (room_height + margin);

    Image sheet(width, height, page);
    std::uint32_t y = margin;
    for (const Row& row : rows)
        y += draw_frames(sheet, *row.sheet, row.frame_width, row.scale, y) + margin;
    draw_room(sheet, sheets, blue_room, margin, y, false);
    y += room_height + margin;
    draw_room(sheet, sheets, red_room, margin, y, true);
    return sheet;
}

} // namespace druvel::sprites
