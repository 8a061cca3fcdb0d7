/*
 * Checks how room text becomes rooms and back, and how a set of rooms is fingerprinted. Text goes
 * in as raw bytes with a file name; out comes a room or a message that begins with that name, the
 * line and the column. The built-in rooms serve as the known good data: tests reformat their text
 * or change single cells and compare the outcome. The first line of a text is the top row, y = 14,
 * and the last is y = 0.
 */
#include "game/builtin_rooms.hpp"
#include "game/content_fingerprint.hpp"
#include "game/world.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace druvel::game {
namespace {

using enum TileKind;

// The span points into `text` and copies nothing, so the string must outlive its use.
std::span<const std::uint8_t> bytes_of(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string text_of(std::span<const std::uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The built-in Blue room's text without its margin, each line ended as `end` says.
std::string blue_without_margin(std::string_view end)
{
    // A built-in line is room_size cells, the margin and a line break. The loop therefore steps by
    // room_size + 2 = 17 and keeps the first 15 characters of each step.
    std::string text;
    const std::string builtin = text_of(builtin_room_text(Blue));
    for (std::size_t at = 0; at < builtin.size(); at += room_size + 2)
        text += builtin.substr(at, room_size) + std::string(end);
    return text;
}

TEST(World, RoomFilesAreNamedAfterTheirColours)
{
    // The position in this list is the numeric value of the kind, so the two orders must stay the
    // same.
    const char* names[] = {"red.txt",  "orange.txt", "yellow.txt", "green.txt",   "teal.txt",   "aqua.txt",
                           "cyan.txt", "blue.txt",   "purple.txt", "magenta.txt", "fuchsia.txt"};
    for (std::size_t k = 0; k < colored_kind_count; ++k)
        EXPECT_EQ(room_file_name(static_cast<TileKind>(k)), names[k]);
}

TEST(World, RoomFilesReadAsRoomText)
{
    // What the line "#             G" should give: a wall at x = 0 and a green block at x = 14 of
    // the top row. The open cells between run from 1 to 13, and the top entrance is expected at
    // the last of them.
    Room blocked_corner;
    blocked_corner.tile(0, 14) = Wall;
    blocked_corner.tile(14, 14) = Green;
    blocked_corner.top_entrance = Cell{13, 14};
    const Room blue = builtin_rooms()[index(Blue)];
    struct Case {
        std::string name;
        std::string text;
        Room room;
    };
    const Case cases[] = {
        {"the built-in text", text_of(builtin_room_text(Blue)), blue},
        {"no margin", blue_without_margin("\n"), blue},
        {"lines ended by \\r\\n", blue_without_margin("\r\n"), blue},
        {"a 16th line of anything", blue_without_margin("\n") + "xyz\xff\xfe\t|", blue},
        {"empty", "", Room{}},
        {"characters after the 15th not examined", "#             G\xff\xfe\x80 x\xe9|\n", blocked_corner},
        {"a short line and missing lines are open space", "#             G", blocked_corner},
        {"a multi-byte character after the 15th", "#             G\xc3\xa9", blocked_corner},
    };
    for (const Case& c : cases) {
        const auto room = room_from_file(bytes_of(c.text), "blue.txt");
        ASSERT_TRUE(room.has_value()) << c.name << ": " << room.error();
        EXPECT_EQ(*room, c.room) << c.name;
    }
}

TEST(World, WrongRoomFilesSayWhereAndWhat)
{
    const std::string cells = "the cells are R O Y G T A C B P M F, space and #";
    struct Case {
        std::string text;
        std::string message;
    };
    // Columns count characters from 1. A margin is accepted only after 15 cells, so the | in "##|"
    // is read as a wrong cell. The text with a zero byte is given its length, since a plain
    // literal would end at the zero.
    const Case cases[] = {
        {"#######\n#     #\n#     x#", "w/blue.txt:3:7: \"x\" is not a cell of a room, " + cells},
        {"#b", "w/blue.txt:1:2: \"b\" is not a cell of a room, " + cells},
        {"##|", "w/blue.txt:1:3: \"|\" is not a cell of a room, " + cells},
        {"\n\n\n\n\n\n\n\n\n\n\n\n\n\n##############.",
         "w/blue.txt:15:15: \".\" is not a cell of a room, " + cells},
        {"#\t#", "w/blue.txt:1:2: U+0009 (a tab) is not a cell of a room, " + cells},
        {"#\r#",
         "w/blue.txt:1:2: U+000D (a carriage return before the end of the line) is not a cell of a room, " +
             cells},
        {std::string("##\0#", 4), "w/blue.txt:1:3: U+0000 is not a cell of a room, " + cells},
        {"\xef\xbb\xbf###", "w/blue.txt:1:1: U+FEFF (a byte order mark) is not a cell of a room, " + cells},
        {"#\xc3\xa9", "w/blue.txt:1:2: \"\xc3\xa9\" is not a cell of a room, " + cells},
        // Not UTF-8: Latin-1, UTF-16, an over-long spelling, a surrogate, a cut sequence.
        {"####\xe9",
         "w/blue.txt:1:5: the byte 0xE9 is not UTF-8 text; save the file as UTF-8 (" + cells + ")"},
        {"\xff\xfe#\0",
         "w/blue.txt:1:1: the byte 0xFF is not UTF-8 text; save the file as UTF-8 (" + cells + ")"},
        {"#\xc0\xa3",
         "w/blue.txt:1:2: the byte 0xC0 is not UTF-8 text; save the file as UTF-8 (" + cells + ")"},
        {"#\xed\xa0\x80",
         "w/blue.txt:1:2: the byte 0xED is not UTF-8 text; save the file as UTF-8 (" + cells + ")"},
        {"#\n\xe2\x82",
         "w/blue.txt:2:1: the byte 0xE2 is not UTF-8 text; save the file as UTF-8 (" + cells + ")"},
    };
    for (const Case& c : cases) {
        const auto room = room_from_file(bytes_of(c.text), "w/blue.txt");
        ASSERT_FALSE(room.has_value()) << c.message;
        // The whole message is compared, so a change of wording or of the list of cells has to be
        // made here too.
        EXPECT_EQ(room.error(), c.message);
    }
}

TEST(World, RunStartsOnlyInOpenSpace)
{
    const Room blue = builtin_rooms()[index(Blue)];
    EXPECT_TRUE(check_start(blue, "blue.txt").has_value());
    for (const TileKind kind : {Wall, Green, Blue}) {
        Room blocked = blue;
        blocked.tile(2, 2) = kind;
        const auto start = check_start(blocked, "w/blue.txt");
        ASSERT_FALSE(start.has_value());
        EXPECT_EQ(start.error(),
                  std::string("w/blue.txt:13:3: the run starts here, at (2, 2) in the Blue room, so "
                              "this cell must be open space (a space), not \"") +
                      tile_characters[static_cast<std::size_t>(kind)] + "\"");
    }
    // Only the start cell counts.
    Room walls_around = blue;
    // These are the four neighbours of the start; a run that begins walled in on these sides is
    // still accepted.
    for (const auto& [x, y] : {std::pair{1, 2}, {3, 2}, {2, 1}, {2, 3}})
        walls_around.tile(x, y) = Wall;
    EXPECT_TRUE(check_start(walls_around, "blue.txt").has_value());
}

TEST(World, RoomTextOfEachBuiltInRoomIsItsBuiltInText)
{
    const RoomMap rooms = builtin_rooms();
    // The first check fixes the written form down to the margin; the second shows that reading it
    // back loses nothing.
    for (std::size_t k = 0; k < colored_kind_count; ++k) {
        EXPECT_EQ(room_text(rooms[k]), text_of(builtin_room_text(static_cast<TileKind>(k)))) << k;
        EXPECT_EQ(parse_room(room_text(rooms[k])), rooms[k]) << k;
    }
}

TEST(World, FingerprintCoversTheRoomsPlayed)
{
    const RoomMap builtin = builtin_rooms();
    EXPECT_EQ(content_fingerprint(builtin), content_fingerprint());

    // The same rooms, however their files are written, count the same.
    RoomMap rewritten = builtin;
    // The text made here is a temporary that lives to the end of the statement, long enough for
    // the span into it. Its missing margin and \r\n line ends must not count.
    rewritten[index(Blue)] = *room_from_file(bytes_of(blue_without_margin("\r\n")), "blue.txt");
    EXPECT_EQ(content_fingerprint(rewritten), content_fingerprint());

    // One cell of any room changed: another fingerprint, and only the simulation's.
    for (std::size_t k = 0; k < colored_kind_count; ++k) {
        // A new copy for each room keeps the difference to a single cell of a single room.
        RoomMap changed = builtin;
        Room& room = changed[k];
        // Picks whatever the cell is not: a wall becomes open space, and anything else becomes a
        // wall, so the room differs whatever it held.
        room.tile(7, 7) = room.tile(7, 7) == Wall ? Empty : Wall;
        EXPECT_NE(content_fingerprint(changed).simulation, content_fingerprint().simulation) << k;
        EXPECT_EQ(content_fingerprint(changed).pictures, content_fingerprint().pictures) << k;
    }
    // Two rooms swapped are other rooms too.
    RoomMap swapped = builtin;
    // The same rooms are present, just under each other's colours, so the fingerprint must depend
    // on which room stands where.
    std::swap(swapped[index(Red)], swapped[index(Orange)]);
    EXPECT_NE(content_fingerprint(swapped), content_fingerprint());
}

} // namespace
} // namespace druvel::game
