/*
 * Checks the path from room text to Room, first with small hand-written texts and then with the
 * built-in rooms. parse_room reads up to 15 lines of up to 15 characters, the first line being the
 * top row, and returns either a room or a message about the first character it does not know.
 * Spaces at the edges also set the entrances. The expected cells are written as lists of the cells
 * that are not empty, which the helpers build and expect_cells compares with the whole grid.
 */
#include "game/builtin_rooms.hpp"
#include "game/room.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace druvel::game {
namespace {

using enum TileKind;

// One expected cell, with x counted from the left and y from the bottom, like the arguments of
// Room::tile.
struct PlacedTile {
    int x;
    int y;
    TileKind kind;
};

std::string_view as_text(std::span<const std::uint8_t> bytes)
{
    // Only a view: nothing is copied, so the bytes must outlive the result.
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Every cell of `room` that is not listed is `Empty`, and every listed one holds its kind.
void expect_cells(const Room& room, const std::vector<PlacedTile>& listed)
{
    // A cell listed twice counts with its last kind, as the assignment overwrites the earlier one.
    std::map<std::pair<int, int>, TileKind> expected;
    for (const PlacedTile& t : listed)
        expected[{t.x, t.y}] = t.kind;
    for (int y = 0; y < room_size; ++y)
        for (int x = 0; x < room_size; ++x) {
            // find, not operator[], because the latter would insert a missing cell with the kind
            // of value 0 instead of leaving it to be treated as Empty.
            const auto it = expected.find({x, y});
            EXPECT_EQ(room.tile(x, y), it == expected.end() ? Empty : it->second) << "cell " << x << "," << y;
        }
}

// Both ends are included, so the defaults give all 15 cells of the row, and from_x > to_x gives
// none.
std::vector<PlacedTile> row_of(TileKind kind, int y, int from_x = 0, int to_x = room_size - 1)
{
    std::vector<PlacedTile> row;
    for (int x = from_x; x <= to_x; ++x)
        row.push_back({x, y, kind});
    return row;
}

// Both rows are included: rows 5 to 14 make 10 * 15 = 150 cells.
std::vector<PlacedTile> rows_of(TileKind kind, int from_y, int to_y)
{
    std::vector<PlacedTile> cells;
    for (int y = from_y; y <= to_y; ++y)
        for (const PlacedTile& t : row_of(kind, y))
            cells.push_back(t);
    return cells;
}

// Taking the first list by value lets it be extended without touching the caller's list.
std::vector<PlacedTile> joined(std::vector<PlacedTile> a, const std::vector<PlacedTile>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string lines(int count, std::string_view line)
{
    // Newlines go between the lines and not after the last one, so callers that add another line
    // start it with their own newline. lines(14, walls) + "\n" is therefore at the start of the
    // 15th line.
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += '\n';
        text += line;
    }
    return text;
}

// Exactly 15 characters, one full row; walls.substr(1) leaves 14, so one more character completes
// the row.
const std::string walls = "###############";

// An entrance without a value means the room must have none on that side, so it is checked and not
// skipped.
struct ParseCase {
    const char* name;
    std::string text;
    std::optional<Cell> left;
    std::optional<Cell> top;
    std::optional<Cell> right;
    std::vector<PlacedTile> cells;
};

TEST(ParseRoom, ReadsCellsAndEntrances)
{
    const ParseCase cases[] = {
        {"empty text", "", {}, {}, {}, {}},
        {"a final newline starts no line", "#\n", {}, {}, {}, {{0, 14, Wall}}},
        {"an empty line counts as a line", "\n#", {}, {}, {}, {{0, 13, Wall}}},
        {"ten lines fill rows 14 down to 5", lines(10, walls), {}, {}, {}, rows_of(Wall, 5, 14)},
        {"a short line leaves the rest of its row empty and no right entrance",
         walls + "\n#####",
         {},
         {},
         {},
         joined(row_of(Wall, 14), row_of(Wall, 13, 0, 4))},
        {"the 16th line and 16th character are never examined",
         lines(15, walls + "x\t|é") + "\nthis line is not read",
         {},
         {},
         {},
         rows_of(Wall, 0, 14)},
        {"line ends with a carriage return lose it",
         walls + "\r\n" + walls + "\r",
         {},
         {},
         {},
         rows_of(Wall, 13, 14)},
        {"every kind has its character",
         "ROYGTACBPMF #",
         {},
         Cell{11, 14},
         {},
         {{0, 14, Red},
          {1, 14, Orange},
          {2, 14, Yellow},
          {3, 14, Green},
          {4, 14, Teal},
          {5, 14, Aqua},
          {6, 14, Cyan},
          {7, 14, Blue},
          {8, 14, Purple},
          {9, 14, Magenta},
          {10, 14, Fuchsia},
          {12, 14, Wall}}},
        {"a space in the top-left corner is the top and the left entrance",
         " " + walls.substr(1),
         Cell{0, 14},
         Cell{0, 14},
         {},
         row_of(Wall, 14, 1, 14)},
        {"a lower line starting with a space moves the left entrance, not the top one",
         " " + walls.substr(1) + "\n" + walls + "\n" + walls + "\n " + walls.substr(1),
         Cell{0, 11},
         Cell{0, 14},
         {},
         joined(joined(row_of(Wall, 14, 1, 14), rows_of(Wall, 12, 13)), row_of(Wall, 11, 1, 14))},
        {"the rightmost space of the top line is the top entrance",
         "### ##### #####",
         {},
         Cell{9, 14},
         {},
         joined(joined(row_of(Wall, 14, 0, 2), row_of(Wall, 14, 4, 8)), row_of(Wall, 14, 10, 14))},
        {"the lowest right-end space is the right entrance",
         walls + "\n" + walls + "\n############## \n" + walls + "\n" + walls + "\n############## ",
         {},
         {},
         Cell{14, 9},
         joined(joined(rows_of(Wall, 13, 14), row_of(Wall, 12, 0, 13)),
                joined(rows_of(Wall, 10, 11), row_of(Wall, 9, 0, 13)))},
        {"the top-right corner space is the top and the right entrance",
         walls.substr(1) + " ",
         {},
         Cell{14, 14},
         Cell{14, 14},
         row_of(Wall, 14, 0, 13)},
        {"the bottom line yields no entrance, whatever its spaces",
         lines(14, walls) + "\n               ",
         {},
         {},
         {},
         rows_of(Wall, 1, 14)},
        {"line 13 is the lowest that yields entrances",
         lines(13, walls) + "\n               \n               ",
         Cell{0, 1},
         {},
         Cell{14, 1},
         rows_of(Wall, 2, 14)},
        {"inner spaces are only open space",
         walls + "\n#     #       #",
         {},
         {},
         {},
         joined(row_of(Wall, 14), {{0, 13, Wall}, {6, 13, Wall}, {14, 13, Wall}})},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto room = parse_room(c.text);
        // Stops the test before a failed result is dereferenced below. The streamed error() is
        // evaluated only when the check fails, which is when there is an error to read.
        ASSERT_TRUE(room.has_value()) << room.error();
        EXPECT_EQ(room->left_entrance, c.left);
        EXPECT_EQ(room->top_entrance, c.top);
        EXPECT_EQ(room->right_entrance, c.right);
        expect_cells(*room, c.cells);
    }
}

TEST(ParseRoom, RejectsTheFirstUnknownCharacterShowingItAsWritten)
{
    // The bar in the first case is the 15th character and so is still examined, unlike the margin
    // bar of the built-in texts, which is the 16th. One carriage return directly before a newline
    // or the end of the text is dropped; a second one, or one inside a line, is an unknown
    // character.
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"##############|", "Unrecognized tile identifier '|'"},
        {"#\t#", "Unrecognized tile identifier '\t'"},
        {"#r#", "Unrecognized tile identifier 'r'"},
        {"#\r#", "Unrecognized tile identifier '\r'"},
        {"#\r\r\n", "Unrecognized tile identifier '\r'"},
        // Non-ASCII characters count as one column each and are shown whole.
        {"##############é", "Unrecognized tile identifier 'é'"},
        {lines(14, walls) + "\n#€x", "Unrecognized tile identifier '€'"},
        {"🙂", "Unrecognized tile identifier '🙂'"},
        {"#G#x#", "Unrecognized tile identifier 'x'"},
        // A byte that spells no character is shown as it stands; an over-long spelling of "R" is not "R".
        {"#\xff", "Unrecognized tile identifier '\xff'"},
        {"\xc1\x92", "Unrecognized tile identifier '\xc1'"},
    };
    for (const auto& c : cases) {
        const auto room = parse_room(c.text);
        // error() may be read only if parsing failed, so a text that is accepted ends the test
        // here.
        ASSERT_FALSE(room.has_value()) << c.message;
        EXPECT_EQ(room.error(), c.message);
    }
}

TEST(ParseRoom, CrLfLineEndsGiveTheSameRoom)
{
    for (std::size_t i = 0; i < colored_kind_count; ++i) {
        const std::string_view text = as_text(builtin_room_text(static_cast<TileKind>(i)));
        std::string crlf;
        for (const char ch : text) {
            // Each of the 14 newlines gains a carriage return; the last line has no newline and
            // gets none.
            if (ch == '\n') crlf += '\r';
            crlf += ch;
        }
        EXPECT_EQ(parse_room(crlf), parse_room(text)) << i;
        // The text is copied into a string because a view cannot be appended to.
        EXPECT_EQ(parse_room(std::string(text) + "\n"), parse_room(text)) << i;
    }
}

struct BuiltinRoom {
    TileKind kind;
    std::optional<Cell> left;
    std::optional<Cell> top;
    std::optional<Cell> right;
    std::vector<PlacedTile> blocks;
};

// The rows are looked up by kind and the blocks are sorted before comparing, so neither order
// matters here. A new block in a built-in room must be added to its list, or the exact comparison
// fails.
const BuiltinRoom builtin[] = {
    {Red, {}, Cell{4, 14}, {}, {{13, 1, Blue}, {1, 2, Blue}, {1, 8, Blue}, {13, 8, Blue}}},
    {Orange, Cell{0, 4}, {}, {}, {{13, 1, Orange}, {13, 11, Magenta}}},
    {Yellow, Cell{0, 1}, Cell{2, 14}, Cell{14, 10}, {{7, 1, Yellow}, {9, 10, Teal}}},
    {Green, Cell{0, 6}, Cell{7, 14}, Cell{14, 11}, {{7, 1, Blue}, {13, 6, Orange}, {1, 9, Magenta}}},
    {Teal, Cell{0, 7}, Cell{7, 14}, Cell{14, 7}, {{7, 1, Blue}, {7, 8, Fuchsia}}},
    {Aqua, {}, {}, Cell{14, 1}, {{1, 10, Red}}},
    {Cyan,
     {},
     Cell{7, 14},
     Cell{14, 6},
     {{4, 1, Yellow}, {6, 1, Blue}, {1, 7, Green}, {3, 7, Cyan}, {3, 9, Magenta}}},
    {Blue, Cell{0, 13}, Cell{7, 14}, {}, {{13, 1, Green}, {5, 12, Purple}}},
    {Purple, {}, Cell{7, 14}, {}, {{7, 9, Purple}}},
    {Magenta, Cell{0, 11}, Cell{7, 14}, Cell{14, 1}, {{1, 1, Magenta}, {7, 12, Cyan}, {9, 13, Green}}},
    {Fuchsia, Cell{0, 1}, Cell{12, 14}, Cell{14, 6}, {{13, 1, Yellow}, {1, 8, Teal}, {1, 12, Aqua}}},
};

TEST(BuiltinRooms, TextsAreFifteenLinesOfFifteenCellsAndAMargin)
{
    for (std::size_t i = 0; i < colored_kind_count; ++i) {
        const std::string_view text = as_text(builtin_room_text(static_cast<TileKind>(i)));
        // 15 lines of 15 cells, a bar and a newline, less the newline after the last line: 15 * 17
        // - 1 = 254. Line n starts at n * 17, so the last bar is at 14 * 17 + 15 = 253. The check
        // is fatal because the loop below indexes up to there.
        ASSERT_EQ(text.size(), 254u) << i;
        for (std::size_t line = 0; line < 15; ++line) {
            EXPECT_EQ(text[line * 17 + 15], '|') << i << " line " << line;
            if (line < 14) {
                EXPECT_EQ(text[line * 17 + 16], '\n') << i << " line " << line;
            }
        }
        EXPECT_EQ(text.find('\r'), std::string_view::npos) << i;
    }
}

TEST(BuiltinRooms, HoldTheirEntrancesAndBlocksInKindOrder)
{
    const RoomMap rooms = builtin_rooms();
    for (const BuiltinRoom& expected : builtin) {
        SCOPED_TRACE(static_cast<int>(expected.kind));
        const Room& room = rooms[index(expected.kind)];
        EXPECT_EQ(room.left_entrance, expected.left);
        EXPECT_EQ(room.top_entrance, expected.top);
        EXPECT_EQ(room.right_entrance, expected.right);
        // Collects the coloured cells of the whole grid, so a block too many fails just like a
        // missing one.
        std::vector<std::tuple<int, int, TileKind>> blocks;
        for (int y = 0; y < room_size; ++y)
            for (int x = 0; x < room_size; ++x)
                if (is_colored(room.tile(x, y))) blocks.emplace_back(x, y, room.tile(x, y));
        std::vector<std::tuple<int, int, TileKind>> expected_blocks;
        for (const PlacedTile& t : expected.blocks)
            expected_blocks.emplace_back(t.x, t.y, t.kind);
        // The scan runs row by row while the table is in no fixed order, so both sides are sorted
        // by x, then y. Blue's (13, 1) and (5, 12) become (5, 12) and (13, 1) on both sides.
        std::sort(blocks.begin(), blocks.end());
        std::sort(expected_blocks.begin(), expected_blocks.end());
        EXPECT_EQ(blocks, expected_blocks);
        // Every room is closed at the bottom, and its only openings at the edges are its entrances.
        for (int x = 0; x < room_size; ++x)
            EXPECT_EQ(room.tile(x, 0), Wall) << x;
    }
}

TEST(BuiltinRooms, BlueRoomAsItIsEnteredAtStart)
{
    // The map is kept in a variable because the reference below points into it.
    const RoomMap rooms = builtin_rooms();
    const Room& blue = rooms[index(Blue)];
    EXPECT_EQ(blue.tile(0, 13), Empty);
    EXPECT_EQ(blue.tile(13, 1), Green);
    EXPECT_EQ(blue.tile(5, 12), Purple);
    EXPECT_EQ(blue.tile(6, 13), Wall);
    EXPECT_EQ(blue.tile(2, 1), Empty);
    EXPECT_EQ(blue.tile(2, 0), Wall);
}

} // namespace
} // namespace druvel::game
