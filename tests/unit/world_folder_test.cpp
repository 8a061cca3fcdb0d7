// `--world DIR`: which files of the folder are rooms, and every way a folder or a room file is
// refused, each message naming the file.
#include "game/builtin_rooms.hpp"
#include "game/world.hpp"
#include "platform/desktop/world_folder.hpp"

#include "test_paths.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace druvel::platform {
namespace {

namespace fs = std::filesystem;
using enum game::TileKind;

// The built-in Blue room with a wall where its file has one more.
const std::string changed_blue = "####### #######|\n"
                                 "      #      ##|\n"
                                 "#####P#      ##|\n"
                                 "#######      ##|\n"
                                 "#            ##|\n"
                                 "#            ##|\n"
                                 "#            ##|\n"
                                 "#     ###    ##|\n"
                                 "#            ##|\n"
                                 "#            ##|\n"
                                 "#            ##|\n"
                                 "#            ##|\n"
                                 "#            ##|\n"
                                 "#            G#|\n"
                                 "###############|";

// Gives each test a new folder to fill with room files. Most tests write blue.txt, read the folder
// and compare either the rooms or the refusal, so the helpers turn on that one file.
class WorldFolder : public testing::Test {
  protected:
    void SetUp() override { folder_ = druvel::test::fresh_test_folder("world"); }
    void TearDown() override
    {
        // One test takes away the rights to blue.txt; they are given back before the folder is
        // removed. In the other tests the file may be absent or a link, and passing an error code
        // keeps that from throwing.
        fs::permissions(folder_ / "blue.txt", fs::perms::owner_all,
                        fs::perm_options::add | fs::perm_options::nofollow, ignored_);
        fs::remove_all(folder_);
    }

    void write(const std::string& name, const std::string& text) const
    {
        // Binary mode keeps the bytes as given, where Windows would otherwise turn \n into \r\n.
        // An existing file is replaced, and the temporary stream closes at the end of the
        // statement, so the text is on disk before the folder is read.
        std::ofstream(folder_ / name, std::ios::binary) << text;
    }
    std::string folder() const { return folder_.string(); }
    std::string blue() const { return (folder_ / "blue.txt").string(); }

    // The message the folder is refused with.
    std::string refusal() const
    {
        const auto rooms = read_world_folder(folder());
        // This text matches no expected message, so a folder wrongly accepted fails the comparison
        // and says why.
        if (rooms) return "(the folder was taken)";
        return rooms.error();
    }

    fs::path folder_;
    std::error_code ignored_;
};

TEST_F(WorldFolder, RoomsWithoutAFileAreBuiltIn)
{
    const auto empty = read_world_folder(folder());
    ASSERT_TRUE(empty.has_value()) << empty.error();
    EXPECT_EQ(*empty, game::builtin_rooms());

    write("blue.txt", changed_blue);
    const auto rooms = read_world_folder(folder());
    ASSERT_TRUE(rooms.has_value()) << rooms.error();
    game::RoomMap expected = game::builtin_rooms();
    // The added wall is in the eighth line of the text. The first line is y = 14, so this one is y
    // = 14 - 7 = 7, with the wall in columns 6 to 8.
    for (int x = 6; x <= 8; ++x)
        expected[game::index(Blue)].tile(x, 7) = Wall;
    EXPECT_EQ(*rooms, expected);
}

TEST_F(WorldFolder, EveryColourIsReadFromItsFile)
{
    for (std::size_t k = 0; k < game::colored_kind_count; ++k) {
        const auto kind = static_cast<game::TileKind>(k);
        // Each room holds its own block at a place of its own, the Blue room's start kept open.
        std::string text(15, ' ');
        // The block's column is the room's own number, so a room read from another colour's file
        // would show its block in the wrong place. The single line is the top row, y = 14, and the
        // lines left out are open space, the start at (2, 2) included.
        text[k] = game::tile_characters[k];
        write(game::room_file_name(kind), text);
    }
    const auto rooms = read_world_folder(folder());
    ASSERT_TRUE(rooms.has_value()) << rooms.error();
    for (std::size_t k = 0; k < game::colored_kind_count; ++k)
        for (int x = 0; x < game::room_size; ++x)
            EXPECT_EQ(rooms->at(k).tile(x, 14),
                      x == static_cast<int>(k) ? static_cast<game::TileKind>(k) : Empty)
                << k << " at " << x;
}

TEST_F(WorldFolder, AnythingElseInTheFolderIsIgnored)
{
    // This text could not be read as a room, so taking any of the files below for one would end in
    // a refusal instead of the built-in rooms.
    const std::string bad = "not a room \xff\t";
    for (const char* name :
         {"notes.md", "blue.txt.bak", "blue.txt~", "blue", "white.txt", ".blue.txt", "blue.png"})
        write(name, bad);
    fs::create_directories(folder_ / "old");
    std::ofstream(folder_ / "old" / "blue.txt", std::ios::binary) << bad;
    const auto rooms = read_world_folder(folder());
    ASSERT_TRUE(rooms.has_value()) << rooms.error();
    EXPECT_EQ(*rooms, game::builtin_rooms());
}

TEST_F(WorldFolder, RefusedFilesAreNamedWithWhatIsWrong)
{
    struct Case {
        std::string name;
        std::string text;
        std::string message; // after the file's name
    };
    const Case cases[] = {
        {"a character", "#######\n#     #\n#     x#",
         ":3:7: \"x\" is not a cell of a room, the cells are R O Y G T A C B P M F, space and #"},
        {"not UTF-8", "###\xe9", ":1:4: the byte 0xE9 is not UTF-8 text"},
        {"the start walled in", changed_blue.substr(0, 12 * 17) + "# #",
         ":13:3: the run starts here, at (2, 2) in the Blue room, so this cell must be open space"},
        {"far too large", std::string(game::max_room_file_bytes + 1, '#'),
         ": could not read the room: it is longer than 65536 bytes"},
    };
    for (const Case& c : cases) {
        write("blue.txt", c.text);
        // rfind with position 0 tests whether the message starts with the text. The cases give
        // just the beginning of the longer messages.
        EXPECT_EQ(refusal().rfind(blue() + c.message, 0), 0u) << c.name << ": " << refusal();
    }
    // At the limit the file is read.
    std::string largest = changed_blue + "\n";
    // Fills the file to exactly the limit. The padding begins on a 16th line, below the 15 rows of
    // the room, so it cannot spoil the room itself.
    largest.resize(game::max_room_file_bytes, '#');
    write("blue.txt", largest);
    EXPECT_TRUE(read_world_folder(folder()).has_value());

    // A room other than Blue is named as itself.
    fs::remove(folder_ / "blue.txt");
    write("teal.txt", "\n\n#T  q");
    EXPECT_EQ(refusal(),
              (folder_ / "teal.txt").string() +
                  ":3:5: \"q\" is not a cell of a room, the cells are R O Y G T A C B P M F, space and #");
}

TEST_F(WorldFolder, RoomFilesThatAreNoFilesAreRefused)
{
    fs::create_directories(folder_ / "blue.txt");
    EXPECT_EQ(refusal(), blue() + ": could not read the room: it is a folder");
    fs::remove(folder_ / "blue.txt");
#ifndef _WIN32
    // Opening a pipe that has no writer normally blocks, so a reader that opened it before looking
    // at what it is would hang here.
    ASSERT_EQ(mkfifo(blue().c_str(), 0600), 0);
    EXPECT_EQ(refusal(),
              blue() + ": could not read the room: it is not a regular file (a pipe, a device or the like)");
    fs::remove(folder_ / "blue.txt");

    // A link to nowhere, and a link to itself: named, never taken for a missing room.
    fs::create_symlink("gone.txt", folder_ / "blue.txt");
    // fs::exists follows links and is false for one that leads nowhere, so a check resting on it
    // alone would quietly give the built-in room. The reason after the prefix is not compared.
    EXPECT_EQ(refusal().rfind(blue() + ": could not read the room: ", 0), 0u) << refusal();
    fs::remove(folder_ / "blue.txt");
    fs::create_symlink("blue.txt", folder_ / "blue.txt");
    EXPECT_EQ(refusal().rfind(blue() + ": could not read the room: ", 0), 0u) << refusal();
    fs::remove(folder_ / "blue.txt");

    // A link to a good room file is that room.
    write("mine.txt", changed_blue);
    // A relative target is looked up from the link's own folder. mine.txt is no room name, so its
    // text can count only through the link.
    fs::create_symlink("mine.txt", folder_ / "blue.txt");
    EXPECT_TRUE(read_world_folder(folder()).has_value());
    fs::remove(folder_ / "blue.txt");

    // A file the player may not read (a superuser may read anything: then it is read).
    write("blue.txt", changed_blue);
    fs::permissions(folder_ / "blue.txt", fs::perms::none);
    if (geteuid() != 0) {
        EXPECT_EQ(refusal(), blue() + ": could not read the room: Permission denied");
    }
#endif
}

TEST_F(WorldFolder, TheFolderMustBeAFolder)
{
    // A missing folder is an error, unlike an empty one, which stands for the built-in rooms.
    const std::string missing = (folder_ / "nowhere").string();
    const auto none = read_world_folder(missing);
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error(), "the world folder \"" + missing + "\" does not exist");

    write("blue.txt", changed_blue);
    // The file holds a good room, so the refusal is about it being named in the folder's place.
    const auto file = read_world_folder(blue());
    ASSERT_FALSE(file.has_value());
    EXPECT_EQ(file.error(),
              "the world \"" + blue() + "\" is not a folder: name the folder that holds its room files");
}

} // namespace
} // namespace druvel::platform
