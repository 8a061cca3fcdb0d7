// The replay file: every record kind comes back as it was written, a file is a valid replay at
// every step's end (the recording game may end anywhere) and up to its last whole step when cut
// inside one, every kind of damaged file is refused with a message that says where and what is
// wrong, never read past its end, and what a file claims costs nothing until it is there.
#include "game/content_fingerprint.hpp"
#include "game/replay_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace druvel::game {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr ContentFingerprint content{0x1122334455667788, 0x99aabbccddeeff00};

// A file as the recording game writes it: the header, then each step's records, with the step
// count rewritten after each step.
Bytes file_of(const std::vector<ReplayStep>& steps, std::uint64_t step_count)
{
    Bytes out = replay_header(content, "1.2.3");
    std::optional<std::uint64_t> previous;
    for (const ReplayStep& step : steps) {
        append_replay_step(out, previous, step.step, step.records);
        previous = step.step;
    }
    const auto count = replay_step_count(step_count);
    std::copy(count.begin(), count.end(), out.begin() + replay_step_count_offset);
    return out;
}

const std::vector<ReplayStep> every_kind = {
    {0, {KeyDown{Key::D}}},
    {1, {KeyUp{Key::D}, KeyDown{Key::Down}, KeyUp{Key::A}}},
    {200, {MouseMove{12.5f, -0.0f}, MouseDown{MouseButton::left()}, MouseUp{MouseButton::other(9)}}},
    {201, {MouseWheel{-1.5f, 3e38f}, MouseDown{MouseButton::middle()}, MouseUp{MouseButton::right()}}},
    {70000,
     {PadDown{-1, PadButton::Back}, PadUp{std::numeric_limits<PadId>::max(), PadButton::DpadRight},
      PadStick{std::numeric_limits<PadId>::min(), -1.0f}, PadGone{63}}},
};

TEST(ReplayFile, EveryRecordKindComesBackAsWritten)
{
    const auto read = read_replay(file_of(every_kind, 70005));
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(replay_steps(*read), every_kind);
    EXPECT_EQ(replay_of(every_kind, 70005, content).steps, read->steps);
    EXPECT_EQ(read->step_count, 70005u);
    EXPECT_EQ(read->content, content);
    EXPECT_EQ(read->game_version, "1.2.3");
}

TEST(ReplayFile, KeysAndNearbyStepsTakeTwoBytes)
{
    Bytes out;
    append_replay_step(out, 10, 12, std::vector<InputEvent>{KeyDown{Key::W}});
    EXPECT_EQ(out.size(), 2u);
}

// Wherever between two steps the recording game ends, the file is a replay of the steps before:
// at each step's end, and between a step's records and the count that follows them.
TEST(ReplayFile, AFileEndedAfterAnyStepIsAReplayOfTheStepsBefore)
{
    Bytes out = replay_header(content, "1.2.3");
    std::optional<std::uint64_t> previous;
    for (std::size_t i = 0; i < every_kind.size(); ++i) {
        const ReplayStep& step = every_kind[i];
        append_replay_step(out, previous, step.step, step.records);
        previous = step.step;
        const std::vector<ReplayStep> so_far(every_kind.begin(),
                                             every_kind.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        for (const std::uint64_t written_count : {step.step, step.step + 1}) {
            Bytes file = out;
            const auto count = replay_step_count(written_count);
            std::copy(count.begin(), count.end(), file.begin() + replay_step_count_offset);
            const auto read = read_replay(file);
            ASSERT_TRUE(read.has_value()) << "after step " << step.step << ": " << read.error();
            EXPECT_EQ(replay_steps(*read), so_far);
            EXPECT_EQ(read->warning, "");
            EXPECT_EQ(read->step_count, step.step + 1);
        }
    }
}

struct Damage {
    const char* what;
    Bytes file;
    std::string message; // a part of the message
};

Bytes with(Bytes file, std::size_t at, std::vector<std::uint8_t> bytes)
{
    std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
    return file;
}

Bytes cut(Bytes file, std::size_t size)
{
    file.resize(size);
    return file;
}

Bytes appended(Bytes file, std::vector<std::uint8_t> bytes)
{
    file.insert(file.end(), bytes.begin(), bytes.end());
    return file;
}

TEST(ReplayFile, DamagedFilesAreRefusedWithWhatIsWrong)
{
    const Bytes good = file_of(every_kind, 70005);
    const Bytes empty_run = file_of({}, 0);
    const std::size_t records = empty_run.size();
    const Damage cases[] = {
        {"empty", {}, "the file is empty"},
        {"wrong tag", with(good, 0, {'P', 'K'}), "not a Druvel replay"},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o'}, "not a Druvel replay"},
        {"tag only", cut(good, 8), "ends inside its header"},
        {"cut in the header", cut(good, 30), "ends inside its header"},
        {"cut in the version text", cut(good, 42), "ends inside its header"},
        {"newer version", with(good, 8, {2, 0}),
         "replay format 2 by a newer Druvel; this one reads format 1"},
        {"version 0", with(good, 8, {0, 0}), "replay format, 0"},
        {"long version text", with(good, 40, {65}), "game version text of 65 bytes"},
        {"absurd step count", with(good, 16, {0, 0, 0, 0, 0, 0x10, 0, 0}), "a day of play"},
        {"a step count just past a day", with(good, 16, {0x01, 0x1a, 0x4f, 0, 0, 0, 0, 0}),
         "claims 5184001 steps"},
        {"step beyond the header's count", file_of(every_kind, 3), "do not fit together"},
        {"key out of range", appended(empty_run, {0x00, 38}), "key 38, which the game does not know"},
        {"released key out of range", appended(empty_run, {0x00, 0x40 + 60}), "key 60"},
        {"record kind out of range", appended(empty_run, {0x00, 0x80 + 10}),
         "kind 10, which the game does not know"},
        {"key in the long form", appended(empty_run, {0x00, 0x80}), "kind 0"},
        {"mouse button kind", appended(empty_run, {0x00, 0x82, 4, 0}), "button kind 4"},
        {"controller button", appended(empty_run, {0x00, 0x86, 2, 6}),
         "button 6, which the game does not know"},
        {"controller id too wide", appended(empty_run, {0x00, 0x89, 0x80, 0x80, 0x80, 0x80, 0x20}),
         "id is out of range"},
        {"not a number", appended(empty_run, {0x00, 0x88, 2, 0x00, 0x00, 0xc0, 0x7f}), "not finite"},
        {"several means two or more", appended(empty_run, {0x01, 0x01, 0x03}), "claims 1 records"},
        {"absurd record count", appended(empty_run, {0x01, 0xff, 0xff, 0x03}), "claims 65535 records"},
        {"absurd gap", appended(empty_run, {0xfe, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f, 0x03}),
         "5184000 steps a replay can hold"},
        {"a gap to just past a day", appended(empty_run, {0x80, 0xe8, 0xf8, 0x04, 0x03}),
         "byte 46: a step comes 5184000 steps"},
        {"number too long", appended(empty_run, Bytes(11, 0xff)), "too many digits"},
        {"damage after a whole step", appended(good, {0x00, 0x80 + 10}),
         "step 70001 (byte 115): a record has kind 10"},
    };
    ASSERT_EQ(records, replay_header_size + 1 + 5);
    for (const Damage& damage : cases) {
        const auto read = read_replay(damage.file);
        ASSERT_FALSE(read.has_value()) << damage.what;
        EXPECT_NE(read.error().find(damage.message), std::string::npos)
            << damage.what << ": " << read.error();
    }
}

// A write cut off inside a step (a crash, a power cut) loses that step alone: the file plays up
// to the step before, and says so. Every cut is read or refused, never read past.
TEST(ReplayFile, AFileCutInsideAStepPlaysUpToTheLastWholeStep)
{
    const Bytes good = file_of(every_kind, 70005);
    const Bytes empty_run = file_of({}, 0);
    std::size_t cut_inside_a_step = 0;
    for (std::size_t size = empty_run.size(); size < good.size(); ++size) {
        const Bytes part(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
        const auto read = read_replay(part);
        ASSERT_TRUE(read.has_value()) << size << ": " << read.error();
        const std::vector<ReplayStep> steps = replay_steps(*read);
        ASSERT_LT(steps.size(), every_kind.size()) << size;
        EXPECT_TRUE(std::equal(steps.begin(), steps.end(), every_kind.begin())) << size;
        EXPECT_EQ(read->step_count, 70005u);
        EXPECT_LE(read->steps.size(), size);
        if (!read->warning.empty()) {
            ++cut_inside_a_step;
            const std::string plays_to =
                steps.empty() ? "its start" : "step " + std::to_string(steps.back().step);
            EXPECT_NE(read->warning.find("cut short"), std::string::npos) << read->warning;
            EXPECT_NE(read->warning.find("it plays up to " + plays_to), std::string::npos) << read->warning;
        }
    }
    EXPECT_GT(cut_inside_a_step, 30u);
    // A step that claims more records than the bytes left can hold is cut short too.
    const auto claimed = read_replay(appended(file_of({}, 0), {0x01, 0x05}));
    ASSERT_TRUE(claimed.has_value());
    EXPECT_NE(claimed->warning.find("step 0 (byte 46): the file ends inside the step"), std::string::npos)
        << claimed->warning;
}

// What a file costs is bounded by what it holds: a few bytes claiming the longest run cost
// nothing until played, the steps are kept as the file's own bytes, and the longest run a replay
// can hold is taken.
TEST(ReplayFile, WhatAFileClaimsCostsNothingUntilItIsThere)
{
    Bytes busy = file_of({}, max_replay_steps);
    std::optional<std::uint64_t> previous;
    const std::vector<InputEvent> press{KeyDown{Key::D}};
    for (std::uint64_t step = 0; step < 100000; ++step) {
        append_replay_step(busy, previous, step, press);
        previous = step;
    }
    const auto read = read_replay(busy);
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(read->step_count, max_replay_steps);
    EXPECT_LE(read->steps.capacity(), busy.size());

    const auto last = read_replay(file_of({{max_replay_steps - 1, press}}, max_replay_steps));
    ASSERT_TRUE(last.has_value()) << last.error();
    EXPECT_EQ(replay_steps(*last).front().step, max_replay_steps - 1);
}

TEST(ReplayFile, ReplaysOfOtherContentAreRefusedWithWhatDiffers)
{
    const auto read = read_replay(file_of(every_kind, 70005));
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(check_content(*read, content).has_value());
    const auto other_rooms = check_content(*read, {content.simulation + 1, content.pictures});
    ASSERT_FALSE(other_rooms.has_value());
    EXPECT_EQ(other_rooms.error(),
              "it was recorded with other rooms or movement than this game's (the file says "
              "Druvel \"1.2.3\" recorded it), so it would not play the same");
    const auto other_pictures = check_content(*read, {content.simulation, content.pictures + 1});
    ASSERT_FALSE(other_pictures.has_value());
    EXPECT_NE(other_pictures.error().find("other pictures"), std::string::npos);
}

// The version text is the file's own: it is shown only as printable text, never as it came.
TEST(ReplayFile, TextFromAFileIsShownOnlyAsPrintableText)
{
    EXPECT_EQ(printable_text("0.1.0"), "0.1.0");
    EXPECT_EQ(printable_text("a\nb\x1b[31m\xc3\xa9\x7f"), "a?b?[31m???");
    EXPECT_EQ(printable_text(std::string(100, 'x')).size(), 64u);
    Bytes file = replay_header(content, "\x1b]0;owned\x07");
    const auto read = read_replay(file);
    ASSERT_TRUE(read.has_value());
    const auto refused = check_content(*read, {});
    ASSERT_FALSE(refused.has_value());
    EXPECT_NE(refused.error().find("the file says Druvel \"?]0;owned?\" recorded it"), std::string::npos)
        << refused.error();
}

TEST(ReplayFile, TheGameFingerprintsItsOwnContent)
{
    const ContentFingerprint own = content_fingerprint();
    EXPECT_EQ(own, content_fingerprint());
    EXPECT_NE(own.simulation, own.pictures);
    EXPECT_NE(own.simulation, ContentFingerprint{}.simulation);
}

} // namespace
} // namespace druvel::game
