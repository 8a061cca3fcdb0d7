#include "game/view.hpp"

#include <gtest/gtest.h>

namespace druvel::game {
namespace {

TEST(View, ZoomStartsAtTheWholeRoom)
{
    for (const auto& [cx, cy] : {std::pair{13.0f, 1.0f}, {5.0f, 12.0f}, {0.0f, 0.0f}})
        EXPECT_EQ(zoom_transform(0.0f, cx, cy), world_transform) << cx << "," << cy;
}

TEST(View, InnerRoomFillsTheWindowAtTheEndOfTheEntry)
{
    for (const auto& [cx, cy] : {std::pair{13.0f, 1.0f}, {5.0f, 12.0f}, {7.0f, 9.0f}}) {
        const Mat3 inner = inner_transform(0.5f, cx, cy);
        for (std::size_t i = 0; i < inner.size(); ++i)
            EXPECT_NEAR(inner[i], world_transform[i], 1e-5f) << i;
    }
}

TEST(View, ZoomHalfwayShowsTheSquareClosingOnTheBlock)
{
    // At t = 0.25 the view spans 8 cells from (6.5, 0.5) for the block at (13, 1).
    const Mat3 zoom = zoom_transform(0.25f, 13.0f, 1.0f);
    EXPECT_NEAR(zoom[0] * 6.5f + zoom[6], -1.0f, 1e-6f);
    EXPECT_NEAR(zoom[0] * 14.5f + zoom[6], 1.0f, 1e-6f);
    EXPECT_NEAR(zoom[4] * 0.5f + zoom[7], -1.0f, 1e-6f);
}

TEST(View, SpeakerFadesWithTheEnteredRoom)
{
    EXPECT_EQ(entry_alpha(0.0f), 0.0f);
    EXPECT_EQ(entry_alpha(0.2f), 0.0f);
    EXPECT_EQ(entry_alpha(0.375f), 0.5f);
    EXPECT_EQ(entry_alpha(0.5f), 1.0f);
}

TEST(View, PlayerFrames)
{
    const struct {
        float vel_y;
        float walk_time;
        std::uint32_t frame;
    } cases[] = {
        {0.0f, -1.0f, 0}, {0.0f, 0.0f, 0},  {0.0f, 0.25f, 4}, {0.0f, 0.01f, 1},   {0.0f, 0.49f, 6},
        {3.0f, 0.25f, 7}, {3.0f, -1.0f, 7}, {-0.5f, 0.3f, 8}, {-15.5f, -1.0f, 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(player_frame(c.vel_y, c.walk_time), c.frame) << c.vel_y << " " << c.walk_time;
}

TEST(View, DustFramesByAge)
{
    const struct {
        float age;
        std::uint32_t frame;
    } cases[] = {{0.0f, 0}, {0.06f, 0}, {0.1f, 1}, {0.19f, 2}, {-0.01f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(dust_frame(c.age), c.frame) << c.age;
}

TEST(View, PlayerTransformCentresTheFrameAndMirrorsFacingLeft)
{
    EXPECT_EQ(player_transform(false, 0.0f, 0.0f),
              (SpriteTransform{one_fifteenth, 0, 0, one_fifteenth, -0.5f, -0.5f}));
    const SpriteTransform left = player_transform(true, 0.0f, 0.0f);
    EXPECT_EQ(left[0], -one_fifteenth);
    EXPECT_EQ(left[4], 0.5f);
    // At full size the entry's transform is the plain one.
    EXPECT_EQ(entry_player_transform(true, 1.0f, 0.0f, 0.0f), left);
}

TEST(View, EntryPlayerStartsAtItsPositionAndEndsAtTheEntranceInsideTheBlock)
{
    // Blue room, Green block at (13, 1) entered from the left; Green's left entrance is (0, 6).
    const Vec2 pos{12.3f, 1.5f};
    const EntryPath path{{13.0f, 1.0f}, {0.0f, 6.0f}, {-2.0f, 0.0f}, -0.5f};
    const auto start = entry_player(0.0f, pos, path);
    EXPECT_EQ(start.position, pos);
    EXPECT_EQ(start.scale, 1.0f);
    const auto end = entry_player(0.5f, pos, path);
    EXPECT_FLOAT_EQ(end.position.x, 13.0f + 0.5f / 15.0f);
    EXPECT_FLOAT_EQ(end.position.y, 1.0f + 6.5f / 15.0f);
    EXPECT_FLOAT_EQ(end.scale, 1.0f / 15.0f);
}

TEST(View, EntryPlayerShrinksOverTheMiddleHalfThenStepsIn)
{
    // Blue room, Green block at (13, 1) entered from the left: just outside Green's left entrance
    // (0, 6) is two cells further left, all seen inside the block at 1/15 of a cell per cell.
    const Vec2 pos{12.3f, 1.5f};
    const EntryPath path{{13.0f, 1.0f}, {0.0f, 6.0f}, {-2.0f, 0.0f}, -0.5f};
    const Vec2 inside{13.0f + 0.5f / 15.0f, 1.0f + 6.5f / 15.0f};
    const Vec2 outside{inside.x - 2.0f / 15.0f, inside.y};
    const struct {
        float t;
        float scale;
        Vec2 position;
    } cases[] = {
        {0.1f, 1.0f, pos},   // not shrinking yet
        {0.125f, 1.0f, pos}, // shrinking starts
        {0.1875f, 1.0f - (14.0f / 15.0f) * 0.25f,
         {pos.x + (outside.x - pos.x) * 0.25f, pos.y + (outside.y - pos.y) * 0.25f}},
        {0.25f, 1.0f - (14.0f / 15.0f) * 0.5f,
         {pos.x + (outside.x - pos.x) * 0.5f, pos.y + (outside.y - pos.y) * 0.5f}},
        {0.375f, 1.0f / 15.0f, outside}, // full shrunk, just outside the entrance
        {0.4375f, 1.0f / 15.0f, {(outside.x + inside.x) / 2.0f, (outside.y + inside.y) / 2.0f}},
        {0.5f, 1.0f / 15.0f, inside},
    };
    for (const auto& c : cases) {
        const EntryPlayer drawn = entry_player(c.t, pos, path);
        EXPECT_NEAR(drawn.scale, c.scale, 1e-6f) << "t = " << c.t;
        EXPECT_NEAR(drawn.position.x, c.position.x, 1e-5f) << "t = " << c.t;
        EXPECT_NEAR(drawn.position.y, c.position.y, 1e-5f) << "t = " << c.t;
        // The transform at that size keeps the frame centred on the drawn position.
        const SpriteTransform placed = entry_player_transform(false, drawn.scale, 0.0f, 0.0f);
        EXPECT_NEAR(placed[0], drawn.scale / 15.0f, 1e-7f) << "t = " << c.t;
        EXPECT_NEAR(placed[4] + 7.5f * placed[0], 0.0f, 1e-6f) << "t = " << c.t;
        EXPECT_NEAR(placed[5] + 7.5f * placed[3], 0.0f, 1e-6f) << "t = " << c.t;
    }
}

} // namespace
} // namespace druvel::game
