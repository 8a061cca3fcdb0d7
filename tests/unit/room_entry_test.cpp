#include "game/room.hpp"
#include "game/rules.hpp"
#include "game/time_step.hpp"

#include "test_world.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

namespace druvel::game {
namespace {

using namespace testing;
using enum TileKind;

// Steps with `input` held until an entry begins; the number of steps taken, or 0 if none began.
int walk_until_entry(Game& game, int limit = 600)
{
    for (int i = 1; i <= limit; ++i) {
        step(game);
        if (game.entry.side) return i;
    }
    return 0;
}

TEST(RoomEntry, WalkingRightFromTheStartEntersTheGreenBlockFromTheLeft)
{
    Game game = make_test_world();
    step(game, {KeyDown{Key::D}});
    ASSERT_GT(walk_until_entry(game), 0);
    EXPECT_EQ(game.entry.cell, (Cell{13, 1}));
    EXPECT_EQ(game.entry.side, Side::Left);
    EXPECT_EQ(game.entry.room, Green);
    EXPECT_EQ(game.entry.time, 0.0f);
    EXPECT_EQ(game.current_room, Blue);
    // Pressed against the block: the hitbox touches it, the entry box reaches into it.
    EXPECT_NEAR(game.player.pos.x + game.player.hitbox.x + game.player.hitbox.w, 13.0f, 1e-5f);
}

TEST(RoomEntry, PlayerIsHeldTwentyNineStepsAndArrivesInTheThirtieth)
{
    Game game = make_test_world();
    step(game, {KeyDown{Key::D}});
    ASSERT_GT(walk_until_entry(game), 0);
    const Player held = game.player;
    step(game, {KeyUp{Key::D}});
    float time = dt;
    for (int i = 2; i <= 29; ++i) {
        step(game);
        time = time + dt;
    }
    EXPECT_EQ(game.entry.time, time);
    EXPECT_LE(game.entry.time, 0.5f);
    ASSERT_TRUE(game.entry.side.has_value());
    EXPECT_EQ(game.current_room, Blue);
    EXPECT_EQ(game.player.pos, held.pos);
    EXPECT_EQ(game.player.vel, held.vel);
    EXPECT_EQ(game.player.air_time, held.air_time);

    step(game);
    EXPECT_FALSE(game.entry.side.has_value());
    EXPECT_EQ(game.current_room, Green);
    // Green's left entrance is (0, 6): centred in it, standing on its bottom edge, at rest.
    EXPECT_EQ(game.player.pos, (Vec2{0.5f, 6.5f}));
    EXPECT_EQ(game.player.vel, (Vec2{0.0f, 0.0f}));
    EXPECT_EQ(game.player.air_time, 0.0f);
}

TEST(RoomEntry, TheArrivingStepGoesOnInTheNewRoom)
{
    // With D still held the player walks on from the entrance in the step it arrives.
    Game game = make_test_world();
    step(game, {KeyDown{Key::D}});
    ASSERT_GT(walk_until_entry(game), 0);
    steps(game, 29);
    ASSERT_TRUE(game.entry.side.has_value());
    step(game);
    EXPECT_EQ(game.current_room, Green);
    EXPECT_EQ(game.player.vel.x, 1.6666667f);
    EXPECT_EQ(game.player.pos.x, 0.5f + 1.6666667f * dt);
}

TEST(RoomEntry, AJumpPressedWhileHeldStartsInTheArrivingStep)
{
    Game game = make_test_world();
    step(game, {KeyDown{Key::D}});
    ASSERT_GT(walk_until_entry(game), 0);
    step(game, {KeyUp{Key::D}});
    steps(game, 20);
    step(game, {KeyDown{Key::Space}});
    steps(game, 7);
    EXPECT_EQ(game.jump_time, 0.0f); // no timer runs while the player is held
    ASSERT_TRUE(game.entry.side.has_value());
    const mixer::VoiceId first = next_voice_id(game);
    step(game);
    EXPECT_EQ(game.current_room, Green);
    // The jump starts (straight into the wall above Green's left entrance, which stops it).
    EXPECT_EQ(game.player.air_time, 0.1f + dt);
    EXPECT_EQ(game.jump_time, 0.05f + dt);
    EXPECT_EQ(voices_from(game, first), (std::vector<HeardVoice>{{"jump", 1.0f, false}}));
}

TEST(RoomEntry, PurpleBlockInTheBlueRoomLeadsIntoAnEndlessPurpleShaft)
{
    Game game = make_test_world();
    place_standing(game, Blue, {0.5f, 13.5f}); // where a player entering Blue from the left arrives
    step(game, {KeyDown{Key::D}});
    ASSERT_GT(walk_until_entry(game), 0);
    EXPECT_EQ(game.entry.cell, (Cell{5, 12}));
    EXPECT_EQ(game.entry.side, Side::Top);
    EXPECT_EQ(game.entry.room, Purple);
    EXPECT_GE(game.player.pos.x, 5.0f);

    step(game, {KeyUp{Key::D}});
    steps(game, 29);
    EXPECT_EQ(game.current_room, Purple);
    EXPECT_EQ(game.player.pos.x, 7.5f);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Down the shaft onto the Purple block at (7, 9), and into the Purple room again.
        ASSERT_GT(walk_until_entry(game), 0);
        EXPECT_EQ(game.entry.cell, (Cell{7, 9}));
        EXPECT_EQ(game.entry.side, Side::Top);
        EXPECT_EQ(game.entry.room, Purple);
        EXPECT_EQ(game.player.pos.y, 10.5f);
        steps(game, 30);
        EXPECT_EQ(game.current_room, Purple);
        EXPECT_EQ(game.player.pos.x, 7.5f);
        EXPECT_GT(game.player.pos.y, 14.0f);
    }
}

TEST(RoomEntry, NeedsThePlayersPointBesideOrAboveTheBlock)
{
    // The Green block at (13, 1) of the Blue room, which can be entered from the left only.
    const struct {
        const char* name;
        Vec2 pos;
        std::optional<Side> side;
    } cases[] = {
        {"beside it, pressed against it", {12.8f, 1.5f}, Side::Left},
        {"beside it, the entry box just reaching in", {12.7667f, 1.5f}, Side::Left},
        {"beside it, the entry box just short", {12.766f, 1.5f}, std::nullopt},
        {"diagonal, left of and above it", {12.85f, 2.45f}, std::nullopt},
        {"diagonal, left of and below the block's top", {12.85f, 2.0f}, std::nullopt},
    };
    for (const auto& c : cases) {
        Game game = make_test_world();
        place_standing(game, Blue, c.pos);
        test_room_entry(game);
        EXPECT_EQ(game.entry.side, c.side) << c.name;
        if (c.side) {
            EXPECT_EQ(game.entry.cell, (Cell{13, 1})) << c.name;
        }
    }
}

TEST(RoomEntry, ALaterMatchReplacesAnEarlierOne)
{
    // Standing on a Yellow block at (4, 1) and pressed against another at (5, 2): the point is
    // above the first and beside the second. Columns are visited left to right, so the second,
    // later match wins.
    Game game = make_test_world();
    auto room = parse_room(std::string(12, '\n') + "     Y\n    Y");
    ASSERT_TRUE(room.has_value());
    game.rooms[index(Blue)] = *room;
    place_standing(game, Blue, {4.8f, 2.5f});
    test_room_entry(game);
    ASSERT_TRUE(game.entry.side.has_value());
    EXPECT_EQ(game.entry.cell, (Cell{5, 2}));
    EXPECT_EQ(game.entry.side, Side::Left);
}

TEST(RoomEntry, OnlyThroughASideOnWhichTheBlocksRoomHasAnEntrance)
{
    // A lone block at (5, 1) on a floor, of a kind whose room has one entrance only: Red (top),
    // Orange (left) or Aqua (right). From the other sides it is a plain solid block.
    const struct {
        char character;
        TileKind kind;
        Side open_side;
    } kinds[] = {{'R', Red, Side::Top}, {'O', Orange, Side::Left}, {'A', Aqua, Side::Right}};
    const struct {
        Side side;
        Vec2 pos;
        std::optional<Key> key;
    } sides[] = {
        {Side::Left, {4.8f, 1.5f}, Key::D},
        {Side::Top, {5.5f, 2.5f}, std::nullopt},
        {Side::Right, {6.2f, 1.5f}, Key::A},
    };
    for (const auto& k : kinds) {
        auto room = parse_room(std::string(13, '\n') + "     " + k.character + "\n###############");
        ASSERT_TRUE(room.has_value());
        for (const auto& s : sides) {
            Game game = make_test_world();
            game.rooms[index(Blue)] = *room;
            place_standing(game, Blue, s.pos);
            if (s.key) {
                step(game, {KeyDown{*s.key}});
            } else {
                step(game);
            }
            const bool expected = s.side == k.open_side;
            EXPECT_EQ(game.entry.side.has_value(), expected)
                << k.character << " " << static_cast<int>(s.side);
            if (expected) {
                EXPECT_EQ(game.entry.side, s.side);
                EXPECT_EQ(game.entry.room, k.kind);
            } else {
                // Stopped by it, or standing on it, like on a wall.
                EXPECT_EQ(game.player.vel, (Vec2{0.0f, 0.0f}));
            }
        }
    }
}

// Every coloured block of the built-in rooms and the sides from which it can be entered.
struct BlockSides {
    TileKind room;
    Cell block;
    bool left;
    bool top;
    bool right;
};
const BlockSides entry_sides[] = {
    {Red, {13, 1}, true, true, false},      {Red, {1, 2}, false, true, false},
    {Red, {1, 8}, false, true, false},      {Red, {13, 8}, false, true, false},
    {Orange, {13, 1}, true, false, false},  {Orange, {13, 11}, true, false, false},
    {Yellow, {7, 1}, true, true, true},     {Yellow, {9, 10}, true, true, true},
    {Green, {7, 1}, false, true, false},    {Green, {13, 6}, true, false, false},
    {Green, {1, 9}, false, true, false},    {Teal, {7, 1}, false, true, false},
    {Teal, {7, 8}, true, true, true},       {Aqua, {1, 10}, false, true, false},
    {Cyan, {4, 1}, true, false, false},     {Cyan, {6, 1}, false, true, false},
    {Cyan, {1, 7}, false, true, false},     {Cyan, {3, 7}, false, false, true},
    {Cyan, {3, 9}, false, false, true},     {Blue, {13, 1}, true, false, false},
    {Blue, {5, 12}, false, true, false},    {Purple, {7, 9}, false, true, false},
    {Magenta, {1, 1}, false, false, true},  {Magenta, {7, 12}, false, true, false},
    {Magenta, {9, 13}, false, false, true}, {Fuchsia, {13, 1}, true, true, false},
    {Fuchsia, {1, 8}, false, false, true},  {Fuchsia, {1, 12}, false, false, true},
};

TEST(RoomEntry, EveryBuiltInBlockCanBeEnteredExactlyFromItsSides)
{
    int blocks = 0;
    for (const BlockSides& b : entry_sides) {
        const Game world = make_test_world();
        const Room& room = world.rooms[index(b.room)];
        const TileKind kind = room.tile(b.block.x, b.block.y);
        ASSERT_TRUE(is_colored(kind));
        ++blocks;
        const struct {
            Side side;
            bool expected;
            Cell neighbour;
            Vec2 pos;               // touching the block from that side
            std::optional<Key> key; // pressing towards it
        } sides[] = {
            {Side::Left,
             b.left,
             {b.block.x - 1, b.block.y},
             {static_cast<float>(b.block.x) - 0.2f, static_cast<float>(b.block.y) + 0.5f},
             Key::D},
            {Side::Top,
             b.top,
             {b.block.x, b.block.y + 1},
             {static_cast<float>(b.block.x) + 0.5f, static_cast<float>(b.block.y) + 1.5f},
             {}},
            {Side::Right,
             b.right,
             {b.block.x + 1, b.block.y},
             {static_cast<float>(b.block.x) + 1.2f, static_cast<float>(b.block.y) + 0.5f},
             Key::A},
        };
        for (const auto& s : sides) {
            std::ostringstream where;
            PrintTo(b.room, &where);
            where << " block ";
            PrintTo(b.block, &where);
            where << " side ";
            PrintTo(s.side, &where);
            SCOPED_TRACE(where.str());
            // The player can only stand beside a block in open space.
            if (room.tile(s.neighbour.x, s.neighbour.y) != Empty) {
                EXPECT_FALSE(s.expected);
                continue;
            }
            Game game = world;
            place_standing(game, b.room, s.pos);
            if (s.key) {
                step(game, {KeyDown{*s.key}});
            } else {
                step(game);
            }
            if (s.expected) {
                ASSERT_TRUE(game.entry.side.has_value());
                EXPECT_EQ(game.entry.side, s.side);
                EXPECT_EQ(game.entry.cell, b.block);
                EXPECT_EQ(game.entry.room, kind);
            } else {
                EXPECT_FALSE(game.entry.side.has_value());
            }
        }
    }
    // Every coloured cell of every room is in the table.
    int colored = 0;
    const Game world = make_test_world();
    for (const Room& room : world.rooms)
        for (const TileKind t : room.tiles)
            colored += is_colored(t) ? 1 : 0;
    EXPECT_EQ(blocks, colored);
}

} // namespace
} // namespace druvel::game
