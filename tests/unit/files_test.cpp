// Files the player names: a file that exists is never written over (nor one a link of that name
// points to), a new file appears whole or not at all, and only a regular file of a bounded size
// is read, refused at once otherwise.
#include "base/files.hpp"

#include "test_paths.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace druvel::base {
namespace {

namespace fs = std::filesystem;

class Files : public testing::Test {
  protected:
    void SetUp() override { folder_ = druvel::test::fresh_test_folder("files"); }
    void TearDown() override { fs::remove_all(folder_); }

    std::string path(const std::string& name) const { return (folder_ / name).string(); }
    static std::string contents(const std::string& name)
    {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void write(const std::string& name, const std::string& text)
    {
        std::ofstream(name, std::ios::binary) << text;
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder_))
            found.push_back(entry.path().filename().string());
        return found;
    }

    fs::path folder_;
};

const std::vector<std::uint8_t> replay_bytes{'D', 'R', 'U', 'V'};

// Each way the game makes a file, against a player's file of that name.
TEST_F(Files, AFileThatExistsIsNeverWrittenOver)
{
    const std::string notes = path("notes.txt");
    write(notes, "my notes");
    const auto created = WrittenFile::create_new(notes);
    ASSERT_FALSE(created.has_value());
    EXPECT_EQ(created.error(), "a file of that name exists already");
    const auto written = write_new_file(notes, replay_bytes);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error(), "a file of that name exists already");
    EXPECT_EQ(check_new(notes).error(), "a file of that name exists already");
    EXPECT_EQ(contents(notes), "my notes");
    EXPECT_EQ(names(), std::vector<std::string>{"notes.txt"});
    EXPECT_EQ(check_new(folder_.string()).error(), "it is a folder");
}

#ifndef _WIN32
// A link of that name is not followed into the file it points to, nor made to create one.
TEST_F(Files, ALinkOfThatNameIsNotFollowed)
{
    const std::string theirs = path("theirs.txt");
    write(theirs, "someone's file");
    fs::create_symlink(theirs, path("link"));
    fs::create_symlink(path("nowhere"), path("dangling"));
    for (const std::string& name : {path("link"), path("dangling")}) {
        EXPECT_FALSE(WrittenFile::create_new(name).has_value()) << name;
        EXPECT_FALSE(write_new_file(name, replay_bytes).has_value()) << name;
    }
    EXPECT_EQ(contents(theirs), "someone's file");
    EXPECT_FALSE(fs::exists(path("nowhere")));
}
#endif

TEST_F(Files, ANewFileAppearsWholeAndNothingIsLeftBeside)
{
    const std::string picture = path("end.png");
    ASSERT_TRUE(write_new_file(picture, replay_bytes).has_value());
    EXPECT_EQ(contents(picture), "DRUV");
    EXPECT_EQ(names(), std::vector<std::string>{"end.png"});
    const auto nowhere = write_new_file(path("no folder/end.png"), replay_bytes);
    EXPECT_FALSE(nowhere.has_value());
    EXPECT_EQ(names(), std::vector<std::string>{"end.png"});
}

TEST_F(Files, OnlyARegularFileOfABoundedSizeIsRead)
{
    const std::string small = path("small");
    write(small, "12345");
    const auto read = read_file(small, 5);
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(read->size(), 5u);
    const auto too_long = read_file(small, 4);
    ASSERT_FALSE(too_long.has_value());
    EXPECT_EQ(too_long.error(), "it is longer than 4 bytes, far more than it can be");
    EXPECT_EQ(read_file(folder_.string(), 100).error(), "it is a folder");
#ifndef _WIN32
    // A FIFO with no writer would block the game for ever; a device could give bytes for ever.
    const std::string fifo = path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& name : {fifo, std::string("/dev/zero")}) {
        const auto refused = read_file(name, 100);
        ASSERT_FALSE(refused.has_value()) << name;
        EXPECT_EQ(refused.error(), "it is not a regular file (a pipe, a device or the like)") << name;
    }
#endif
}

} // namespace
} // namespace druvel::base
