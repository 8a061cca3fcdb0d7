#include "game/builtin_rooms.hpp"
#include "game/physics.hpp"
#include "game/time_step.hpp"
#include "game/update.hpp"

#include "test_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace druvel::game {
namespace {

using namespace testing;
using enum TileKind;

std::string lines_of(int count, const std::string& line)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += line + "\n";
    return text;
}

// Bottom of the hitbox, top of the hitbox, left and right of the hitbox.
float feet(const Player& p)
{
    return p.pos.y + p.hitbox.y;
}
float head(const Player& p)
{
    return p.pos.y + p.hitbox.y + p.hitbox.h;
}
float left_side(const Player& p)
{
    return p.pos.x + p.hitbox.x;
}
float right_side(const Player& p)
{
    return p.pos.x + p.hitbox.x + p.hitbox.w;
}

TEST(Physics, PlayerStartsInTheAirAndSettlesOnTheBlueFloor)
{
    Game game = make_test_world();
    EXPECT_EQ(game.player.pos, (Vec2{2.0f, 2.0f}));
    EXPECT_EQ(game.player.air_time, 9999.0f);
    int landed_in = 0;
    for (int i = 1; i <= 30 && landed_in == 0; ++i) {
        step(game);
        if (game.player.air_time == 0.0f) landed_in = i;
    }
    ASSERT_GT(landed_in, 1);
    EXPECT_EQ(game.player.pos, (Vec2{2.0f, 1.5f})); // the bottom of the hitbox on the floor's top
    EXPECT_EQ(game.player.vel, (Vec2{0.0f, 0.0f}));
}

TEST(Physics, StandingStillStaysPut)
{
    Game game = make_test_world();
    place_standing(game, Blue, {2.0f, 1.5f});
    for (int i = 0; i < 120; ++i) {
        step(game);
        ASSERT_EQ(game.player.pos, (Vec2{2.0f, 1.5f})) << i;
        ASSERT_EQ(game.player.vel, (Vec2{0.0f, 0.0f})) << i;
        ASSERT_EQ(game.player.air_time, 0.0f) << i;
    }
}

TEST(Physics, WalkingFromRestReachesTheSpeedLimitInTheFourthStep)
{
    Game game = make_test_world();
    place_standing(game, Blue, {3.0f, 1.5f});
    const float expected[] = {1.6666667f, 3.3333335f, 5.0f, 6.0f, 6.0f};
    step(game, {KeyDown{Key::D}});
    for (const float vel_x : expected) {
        EXPECT_EQ(game.player.vel.x, vel_x);
        step(game);
    }
    EXPECT_EQ(game.player.pos.y, 1.5f);
    EXPECT_FALSE(game.player.facing_left);
}

TEST(Physics, WalkingLeftFacesLeftAndKeepsFacingAfterStopping)
{
    Game game = make_test_world();
    place_standing(game, Blue, {6.0f, 1.5f});
    step(game, {KeyDown{Key::A}});
    EXPECT_EQ(game.player.vel.x, -1.6666667f);
    EXPECT_EQ(game.player.walk_time, -1.0f); // the walk cycle starts once the player moves
    EXPECT_FALSE(game.player.facing_left);
    step(game);
    EXPECT_TRUE(game.player.facing_left);
    EXPECT_EQ(game.player.walk_time, dt);
    step(game, {KeyUp{Key::A}});
    EXPECT_EQ(game.player.walk_time, -1.0f);
    EXPECT_TRUE(game.player.facing_left);
}

TEST(Physics, WalkCycleWrapsAtHalfASecond)
{
    Game game = make_test_world();
    place_standing(game, Blue, {2.0f, 1.5f});
    step(game, {KeyDown{Key::D}});
    float expected = 0.0f;
    for (int i = 0; i < 40; ++i) {
        step(game);
        expected = std::fmod(expected + dt, 0.5f);
        ASSERT_EQ(game.player.walk_time, expected) << i;
        ASSERT_GE(game.player.walk_time, 0.0f);
        ASSERT_LT(game.player.walk_time, 0.5f);
    }
}

TEST(Physics, ReleasingTheKeyBrakesOnTheGroundButNotInTheAir)
{
    for (const bool in_air : {false, true}) {
        SCOPED_TRACE(in_air ? "in the air" : "on the ground");
        Game game = make_test_world();
        // The Yellow room is open from the ceiling to the floor at x = 2.
        place_standing(game, Yellow, {4.0f, in_air ? 12.0f : 1.5f});
        if (in_air) game.player.air_time = 1.0f;
        game.player.vel.x = 4.0f;
        for (int i = 0; i < 5; ++i) {
            const float before = game.player.vel.x;
            step(game);
            if (in_air) {
                EXPECT_EQ(game.player.vel.x, before);
            } else {
                EXPECT_FLOAT_EQ(game.player.vel.x, 0.75f * before);
            }
        }
    }
}

TEST(Physics, BothDirectionKeysTogetherAreNoInput)
{
    Game game = make_test_world();
    place_standing(game, Blue, {6.0f, 1.5f});
    game.player.vel.x = 4.0f;
    game.player.walk_time = 0.2f;
    step(game, {KeyDown{Key::A}, KeyDown{Key::D}});
    EXPECT_FLOAT_EQ(game.player.vel.x, 3.0f);
    EXPECT_EQ(game.player.walk_time, -1.0f);
}

TEST(Physics, TurningOnTheGroundBrakesBeforeAccelerating)
{
    Game game = make_test_world();
    place_standing(game, Blue, {6.0f, 1.5f});
    game.player.vel.x = 6.0f;
    step(game, {KeyDown{Key::A}});
    // 6 braked to 4.5, then 100 cells/s² the other way.
    EXPECT_FLOAT_EQ(game.player.vel.x, 4.5f - 1.6666667f);
}

TEST(Physics, SteeringInTheAirIsAQuarterOfTheGroundAcceleration)
{
    Game game = make_test_world();
    place_standing(game, Yellow, {4.0f, 12.0f});
    game.player.air_time = 1.0f;
    step(game, {KeyDown{Key::D}});
    EXPECT_EQ(game.player.vel.x, 25.0f * dt);
}

TEST(Physics, JumpLeavesElevenCellsPerSecondAndCarriesAboutTwoCellsHigh)
{
    Game game = make_test_world();
    place_standing(game, Blue, {3.0f, 1.5f});
    step(game, {KeyDown{Key::W}});
    EXPECT_EQ(game.player.vel.y, 11.0f);
    EXPECT_EQ(game.player.air_time, 0.1f + dt);
    float highest = game.player.pos.y;
    for (int i = 0; i < 60; ++i) {
        step(game);
        highest = std::max(highest, game.player.pos.y);
    }
    EXPECT_NEAR(highest - 1.5f, 2.0f, 0.25f);
    EXPECT_EQ(game.player.pos.y, 1.5f);
    EXPECT_EQ(game.player.air_time, 0.0f);
}

// The step in which the player falling from the start first stands on the Blue floor.
int landing_step()
{
    Game game = make_test_world();
    for (int i = 1; i <= 60; ++i) {
        step(game);
        if (game.player.air_time == 0.0f) return i;
    }
    return 0;
}

TEST(Physics, AJumpPressCountsInItsStepAndTheTwoAfter)
{
    const int landed = landing_step();
    ASSERT_GT(landed, 3);
    // Pressed in step `pressed`; the first step whose test finds the player standing is landed + 1.
    const struct {
        int pressed;
        bool jumps_after_landing;
    } cases[] = {{landed - 2, false}, {landed - 1, true}, {landed, true}, {landed + 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pressed - landed);
        Game game = make_test_world();
        for (int i = 1; i <= landed + 1; ++i) {
            if (i == c.pressed) {
                step(game, {KeyDown{Key::Space}});
            } else {
                step(game);
            }
        }
        EXPECT_EQ(game.player.vel.y > 0.0f, c.jumps_after_landing);
    }
}

TEST(Physics, RepeatedPressesOpenTheJumpWindowAgainAndReleasingDoesNothing)
{
    Game game = make_test_world();
    place_standing(game, Yellow, {4.0f, 12.0f});
    game.player.air_time = 1.0f; // high in the air: no jump can start
    step(game, {KeyDown{Key::W}});
    step(game, {KeyUp{Key::W}});
    EXPECT_EQ(game.jump_time, dt + dt);
    step(game, {KeyDown{Key::W}});
    EXPECT_EQ(game.jump_time, dt);
}

TEST(Physics, AJumpIsAllowedInTheFiveStepsAfterWalkingOffALedge)
{
    // The Teal room's wall at (0..2, 6) is a ledge over a drop of three cells.
    Game start = make_test_world();
    place_standing(start, Teal, {1.5f, 7.5f});
    step(start, {KeyDown{Key::D}});
    int guard = 0;
    while (start.player.air_time == 0.0f && guard++ < 120)
        step(start);
    ASSERT_EQ(start.player.air_time, dt); // the first step that ended without ground contact
    for (int later = 1; later <= 6; ++later) {
        Game game = start;
        for (int i = 1; i < later; ++i)
            step(game);
        step(game, {KeyDown{Key::W}});
        EXPECT_EQ(game.player.vel.y > 0.0f, later <= 5) << later;
    }
}

TEST(Physics, ALongFallSettlesAtFifteenAndAHalf)
{
    Game game = make_test_world();
    place_standing(game, Yellow, {2.5f, 13.5f});
    game.player.air_time = 1.0f;
    steps(game, 40);
    EXPECT_GT(game.player.air_time, 0.0f);
    EXPECT_EQ(game.player.vel.y, -15.5f);
}

TEST(Physics, RunningIntoAWallStopsFlush)
{
    Game game = make_test_world();
    place_standing(game, Blue, {4.0f, 1.5f});
    step(game, {KeyDown{Key::A}});
    steps(game, 60);
    EXPECT_EQ(game.player.vel.x, 0.0f);
    EXPECT_NEAR(left_side(game.player), 1.0f, 1e-6f); // the wall at x = 0 ends at 1
    const Vec2 resting = game.player.pos;
    steps(game, 10);
    EXPECT_EQ(game.player.pos, resting);
    EXPECT_EQ(game.player.air_time, 0.0f);
}

TEST(Physics, TheGridEdgeIsAWallEvenAtAnOpening)
{
    // The Blue room's text is open at (0, 13), its left entrance.
    Game game = make_test_world();
    place_standing(game, Blue, {1.5f, 13.5f});
    step(game, {KeyDown{Key::A}});
    steps(game, 60);
    EXPECT_EQ(game.current_room, Blue);
    EXPECT_EQ(game.player.vel.x, 0.0f);
    EXPECT_NEAR(left_side(game.player), 0.0f, 1e-6f);
    EXPECT_EQ(feet(game.player), 13.0f);
}

TEST(Physics, JumpingIntoACeilingStopsTheRise)
{
    // Under the Blue room's top wall, in the corridor at y = 13.
    Game game = make_test_world();
    place_standing(game, Blue, {2.5f, 13.5f});
    step(game, {KeyDown{Key::W}});
    EXPECT_EQ(game.player.vel.y, 0.0f);
    EXPECT_NEAR(head(game.player), 14.0f, 1e-5f);
    EXPECT_EQ(game.player.air_time, 0.1f + dt); // still in the air
    step(game);
    EXPECT_GT(game.player.air_time, 0.1f + dt);
}

TEST(Physics, ColoredBlocksAreSolidLikeWalls)
{
    // Orange and Aqua blocks: the Orange room cannot be entered from the top, nor the Aqua room
    // from the left.
    Game game = make_test_world();
    game.rooms[index(Blue)] = room_from(std::string(13, '\n') + "   A          \nOOOOOOOOOOOOOOO");
    place_standing(game, Blue, {1.5f, 1.5f});
    game.player.air_time = 1.0f;
    step(game, {KeyDown{Key::D}});
    EXPECT_EQ(game.player.air_time, 0.0f);
    EXPECT_EQ(feet(game.player), 1.0f);
    steps(game, 30);
    EXPECT_EQ(game.player.vel.x, 0.0f);
    EXPECT_NEAR(right_side(game.player), 3.0f, 1e-6f);
}

TEST(CollisionPush, AxisPushTakesTheDeepestOverlapOnEachSideThenTheSmallest)
{
    const struct {
        const char* name;
        std::vector<Vec2> candidates;
        Vec2 push;
    } cases[] = {
        {"largest of each direction",
         {{0.2f, 0}, {0.7f, 0}, {-0.9f, 0}, {-0.8f, 0}, {0, 0.1f}, {0, 0.3f}, {0, -0.5f}},
         {0, 0.3f}},
        {"left wins every tie", {{-0.3f, 0}, {0.3f, 0}, {0, 0.3f}, {0, -0.3f}}, {-0.3f, 0}},
        {"right over up and down on a tie", {{-0.5f, 0}, {0.3f, 0}, {0, 0.3f}, {0, -0.3f}}, {0.3f, 0}},
        {"up over down on a tie", {{-0.5f, 0}, {0.5f, 0}, {0, 0.3f}, {0, -0.3f}}, {0, 0.3f}},
        {"down when strictly smallest", {{-0.5f, 0}, {0.5f, 0}, {0, 0.3f}, {0, -0.29f}}, {0, -0.29f}},
        {"left when strictly smallest", {{-0.1f, 0}, {0.5f, 0}, {0, 0.3f}, {0, -0.29f}}, {-0.1f, 0}},
    };
    for (const auto& c : cases) {
        const AxisPush axis = choose_axis_push(c.candidates);
        EXPECT_EQ(axis.push, c.push) << c.name;
        EXPECT_EQ(axis.magnitude, std::fabs(c.push.x + c.push.y)) << c.name;
    }
}

TEST(CollisionPush, ShortestCandidateIsTheFirstOfTheShortest)
{
    EXPECT_EQ(shortest_candidate(std::vector<Vec2>{{0.5f, 0}, {0, -0.2f}, {0.2f, 0}, {0, 0.1f}, {-0.1f, 0}}),
              (Vec2{0, 0.1f}));
    EXPECT_EQ(shortest_candidate(std::vector<Vec2>{{0, 5000.0f}}), (Vec2{0, 5000.0f}));
    EXPECT_EQ(shortest_candidate({}), (Vec2{9999.0f, 9999.0f}));
}

TEST(CollisionPush, WhenEverySideNeedsAWholeCellTheShortestPushServes)
{
    // Two solid cells diagonal to each other, (5, 6) and (6, 5); the hitbox overlaps both, from
    // (5.9, 5.7) to (6.3, 6.63). Every side needs at least 1.1 cells, so the shortest push (0.1
    // right, out of the first cell) is taken; the axis push was horizontal, so vel.x is zeroed.
    // The next pass lifts the hitbox off the second cell.
    const std::string text = std::string(8, '\n') + "     #\n      #";
    const Room room = room_from(text);
    ASSERT_EQ(room.tile(5, 6), Wall);
    ASSERT_EQ(room.tile(6, 5), Wall);
    Player player;
    player.pos = {6.1f, 6.2f};
    player.vel = {0.0f, 0.0f};
    player.air_time = 1.0f;
    const Vec2 q = move_and_collide(player, room);
    EXPECT_NEAR(q.x, 6.2f, 1e-5f);
    EXPECT_NEAR(q.y, 6.5f, 1e-5f);
    EXPECT_EQ(player.air_time, 0.0f);
}

TEST(CollisionPush, TouchingACellBorderIsNoOverlap)
{
    // A one-cell-wide hitbox in a one-cell gap: walls at x = 3 and x = 5 and a floor below.
    // Overlaps of up to a ten-thousandth of a cell at the sides and the bottom count as touching.
    const Room room = room_from(std::string(13, '\n') + "#### #\n#####");
    const struct {
        const char* name;
        Vec2 pos;
        bool pushed;
    } cases[] = {
        {"exactly in the gap", {4.5f, 1.5f}, false},
        {"just into the left wall", {4.49995f, 1.5f}, false},
        {"just into the right wall", {4.50005f, 1.5f}, false},
        {"just into the floor", {4.5f, 1.49995f}, false},
        {"further into the left wall", {4.4998f, 1.5f}, true},
        {"further into the right wall", {4.5002f, 1.5f}, true},
        {"further into the floor", {4.5f, 1.4998f}, true},
    };
    for (const auto& c : cases) {
        Player player;
        player.hitbox = {-0.5f, -0.5f, 1.0f, 0.93333334f};
        player.pos = c.pos;
        player.vel = {0.0f, 0.0f};
        const Vec2 q = move_and_collide(player, room);
        EXPECT_EQ(q != c.pos, c.pushed) << c.name;
        EXPECT_NEAR(q.x, c.pushed ? 4.5f : c.pos.x, 1e-6f) << c.name;
        EXPECT_NEAR(q.y, c.pushed ? 1.5f : c.pos.y, 1e-6f) << c.name;
    }
}

TEST(CollisionPushDeathTest, AHitboxAHundredPassesCannotFreeIsFatal)
{
    const Room solid = room_from(lines_of(15, "###############"));
    ASSERT_EQ(solid.tile(7, 7), Wall);
    Player player;
    player.pos = {7.5f, 7.5f};
    EXPECT_DEATH_IF_SUPPORTED(move_and_collide(player, solid), "Physics got straight up broken");
}

} // namespace
} // namespace druvel::game
