/*
 * Parses the text form of a sprite sheet and paints its frames into one image. The text is first
 * cut into lines; a loop then reads one keyword line at a time, and a frame line also takes the
 * pixel rows below it. Order matters: the frame size, the frame count and the colours a frame uses
 * must come before it. The first fault ends parsing with an error. Rendering relies on these
 * checks and does not report errors of its own.
 */
#include "sheet_map.hpp"

#include <charconv>
#include <cstddef>
#include <optional>

namespace druvel::sprites {
namespace {

// The words are views into the caller's text. Only spaces separate them, and a run of spaces
// counts as one gap; a tab stays part of its word.
std::vector<std::string_view> split_words(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ')
            ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

std::optional<std::uint32_t> parse_number(std::string_view word, std::uint32_t max)
{
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // from_chars stops at the first character that is not a digit, so the end test is what rejects
    // "12x". A number too large for 32 bits arrives as an error.
    if (error != std::errc{} || end != word.data() + word.size() || value > max) return std::nullopt;
    return value;
}

} // namespace

std::expected<SheetMap, std::string> parse_sheet_map(std::string_view text)
{
    std::vector<std::string_view> lines;
    // With <=, a final newline yields one more, empty line: "a\n" gives "a" and "". Setting start
    // to end + 1 then moves past the size and ends the loop.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }

    SheetMap map;
    std::uint32_t frame_count = 0;
    const auto fail = [](std::size_t index, std::string_view what) {
        return std::unexpected("line " + std::to_string(index + 1) + ": " + std::string(what));
    };

    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto words = split_words(lines[i]);
        // Pixel rows are consumed by the frame branch and do not reach this test, so a row may
        // begin with '#' if the legend defines it.
        if (words.empty() || words[0].starts_with('#')) continue;
        const std::string_view keyword = words[0];

        if (keyword == "frame_size" || keyword == "frame_count") {
            if (words.size() != (keyword == "frame_size" ? 3u : 2u)) return fail(i, "wrong number of values");
            std::vector<std::uint32_t> values;
            for (std::size_t w = 1; w < words.size(); ++w) {
                const auto value = parse_number(words[w], 256);
                if (!value || *value == 0) return fail(i, "expected a number from 1 to 256");
                values.push_back(*value);
            }
            if (keyword == "frame_size") {
                map.frame_width = values[0];
                map.frame_height = values[1];
            } else {
                frame_count = values[0];
            }
        } else if (keyword == "colour") {
            if (words.size() != 6 || words[1].size() != 1) return fail(i, "expected: colour CHAR R G B A");
            std::uint32_t channels[4] = {};
            for (std::size_t c = 0; c < 4; ++c) {
                const auto value = parse_number(words[2 + c], 255);
                if (!value) return fail(i, "expected channels from 0 to 255");
                channels[c] = *value;
            }
            const Rgba color{static_cast<std::uint8_t>(channels[0]), static_cast<std::uint8_t>(channels[1]),
                             static_cast<std::uint8_t>(channels[2]), static_cast<std::uint8_t>(channels[3])};
            if (color.a != 255 && color != Rgba{})
                return fail(i, "a colour must be fully opaque or transparent black");
            // emplace leaves an existing entry alone and returns false, which is how a repeated
            // character is noticed.
            if (!map.legend.emplace(words[1][0], color).second) return fail(i, "character defined twice");
        } else if (keyword == "frame") {
            if (map.frame_width == 0 || frame_count == 0)
                return fail(i, "frame before frame_size and frame_count");
            // Frames must be numbered from 0 without gaps, so the number has to equal the count of
            // frames read so far. An unreadable number gives an empty optional, which equals no
            // count and fails here too.
            if (words.size() != 2 || parse_number(words[1], 255) != map.frames.size())
                return fail(i, "expected frame " + std::to_string(map.frames.size()));
            if (map.frames.size() == frame_count) return fail(i, "more frames than frame_count");
            std::vector<std::string> rows;
            for (std::uint32_t row = 0; row < map.frame_height; ++row) {
                // Moves the outer loop's own index. With a frame line at index 5 and a height of
                // 4, the rows are 6 to 9, and the outer loop goes on at 10.
                ++i;
                // The index is already past the last line here, so the error names the line before
                // it.
                if (i >= lines.size()) return fail(i - 1, "frame ends early");
                const std::string_view line = lines[i];
                if (line.size() != map.frame_width)
                    return fail(i, "expected " + std::to_string(map.frame_width) + " characters");
                for (const char c : line)
                    if (!map.legend.contains(c))
                        return fail(i, std::string("'") + c + "' is not in the legend");
                rows.emplace_back(line);
            }
            map.frames.push_back(std::move(rows));
        } else {
            return fail(i, "unknown keyword '" + std::string(keyword) + "'");
        }
    }
    // The zero test is needed for text with neither a frame_count nor frames, where both counts
    // are 0 and would match.
    if (frame_count == 0 || map.frames.size() != frame_count)
        return std::unexpected("expected " + std::to_string(frame_count) + " frames, found " +
                               std::to_string(map.frames.size()));
    return map;
}

Image render_sheet(const SheetMap& map)
{
    const auto frame_count = static_cast<std::uint32_t>(map.frames.size());
    // For a parsed map both factors are at most 256, so the width is at most 65536 and cannot
    // overflow.
    Image sheet(map.frame_width * frame_count, map.frame_height);
    for (std::uint32_t f = 0; f < frame_count; ++f)
        for (std::uint32_t y = 0; y < map.frame_height; ++y)
            for (std::uint32_t x = 0; x < map.frame_width; ++x)
                sheet.set(f * map.frame_width + x, y, map.legend.at(map.frames[f][y][x]));
    return sheet;
}

} // namespace druvel::sprites
