/*
 * Plays short scenes in a whole game world through step and checks what a step causes besides
 * movement: sounds, dust, particles, the music switch and the tracking of held keys. Each test
 * builds its own world, sets the player or an entry directly where that is quicker than playing up
 * to it, then feeds input events and compares the result. For sounds it first notes the next voice
 * id, so that voices_from lists only what started afterwards. Many comparisons are exact float
 * equality, so the expected expressions must round as the game's own do.
 */
#include "game/particle.hpp"
#include "game/portable_math.hpp"
#include "game/rng.hpp"
#include "game/rules.hpp"
#include "game/time_step.hpp"

#include "test_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace druvel::game {
namespace {

using namespace testing;
using enum TileKind;

using Heard = std::vector<HeardVoice>;

float music_volume(const Game& game)
{
    // Muting sets the volume to 0 and leaves the voice in the mixer, so it can still be looked up
    // here while muted.
    return game.mixer->voice(game.music_voice).value().volume;
}

// The step in which the player falling from the start lands, with the world just before it.
Game world_before_first_landing()
{
    Game game = make_test_world();
    for (int i = 0; i < 60; ++i) {
        // Each step is tried on a copy. When the copy has landed, which an air_time of 0 shows,
        // the world from before that step is returned, so the caller can run the landing step
        // itself.
        Game next = game;
        step(next);
        if (next.player.air_time == 0.0f) return game;
        game = next;
    }
    // This reports without leaving the function; the fatal checks of the test library work only in
    // functions returning void.
    ADD_FAILURE() << "the player never landed";
    return game;
}

// The player walks right on the Blue floor, past the first step (when the loop starts).
Game walking_on_the_blue_floor()
{
    Game game = make_test_world();
    place_standing(game, Blue, {3.0f, 1.5f});
    // Two steps are needed: the player is still at rest when the first begins, and only the second
    // begins with the player moving.
    step(game, {KeyDown{Key::D}});
    step(game);
    return game;
}

TEST(SoundCues, WalkingStartsTheLoopAndStoppingOnTheGroundPlaysStop)
{
    Game game = make_test_world();
    place_standing(game, Blue, {3.0f, 1.5f});
    const mixer::VoiceId first = next_voice_id(game);
    step(game, {KeyDown{Key::D}}); // still at rest when the step begins
    EXPECT_EQ(voices_from(game, first), Heard{});
    // The loop starts one step after the key goes down, but ends in the very step in which the key
    // goes up. The last field of a HeardVoice is true while the voice loops; a released loop stays
    // in the list with false.
    step(game);
    EXPECT_EQ(voices_from(game, first), (Heard{{"move", 1.0f, true}}));
    ASSERT_TRUE(game.move_voice.has_value());
    steps(game, 5);
    EXPECT_EQ(voices_from(game, first), (Heard{{"move", 1.0f, true}}));

    step(game, {KeyUp{Key::D}});
    EXPECT_EQ(voices_from(game, first), (Heard{{"move", 1.0f, false}, {"stop", 0.5f, false}}));
    EXPECT_FALSE(game.move_voice.has_value());
    steps(game, 5);
    EXPECT_EQ(voices_from(game, first), (Heard{{"move", 1.0f, false}, {"stop", 0.5f, false}}));
}

TEST(SoundCues, WalkingOffALedgeReleasesTheLoopWithoutStop)
{
    Game game = make_test_world();
    place_standing(game, Teal, {1.5f, 7.5f});
    const mixer::VoiceId first = next_voice_id(game);
    step(game, {KeyDown{Key::D}});
    // Limits the walk to 120 steps, so a player who never leaves the ledge cannot hang the test.
    int guard = 0;
    while (game.player.air_time == 0.0f && guard++ < 120)
        step(game);
    // The step that left the ground began on it: the loop still plays.
    EXPECT_EQ(voices_from(game, first), (Heard{{"move", 1.0f, true}}));
    // This is the first step to begin in the air. The loop ends, but the stop sound belongs to
    // stopping on the ground and is not played.
    step(game);
    EXPECT_EQ(voices_from(game, first), (Heard{{"move", 1.0f, false}}));
    EXPECT_FALSE(game.move_voice.has_value());
}

TEST(SoundCues, RunningAgainstAWallReleasesTheLoopOnceAndStartsNoOther)
{
    Game game = make_test_world();
    // The hitbox reaches 0.2 to the side, so 0.05 is left to the wall. The first step moves about
    // 1.667 / 60 = 0.028 and falls short; the second reaches the wall.
    place_standing(game, Blue, {1.25f, 1.5f});
    const mixer::VoiceId first = next_voice_id(game);
    step(game, {KeyDown{Key::A}});
    step(game); // walking: the loop starts, and the wall stops the player
    EXPECT_EQ(voices_from(game, first), (Heard{{"move", 1.0f, true}}));
    EXPECT_EQ(game.player.vel.x, 0.0f);
    step(game);
    EXPECT_EQ(voices_from(game, first), (Heard{{"move", 1.0f, false}, {"stop", 0.5f, false}}));
    // The key is still down during these steps, so this shows that pushing against the wall does
    // not restart the loop or repeat the stop sound.
    steps(game, 30);
    EXPECT_EQ(voices_from(game, first), (Heard{{"move", 1.0f, false}, {"stop", 0.5f, false}}));
}

TEST(SoundCues, AnEntryPlaysEnterAndReleasesTheLoopAndTheHeldStepsAreSilent)
{
    Game game = make_test_world();
    const mixer::VoiceId first = next_voice_id(game);
    step(game, {KeyDown{Key::D}});
    int guard = 0;
    while (!game.entry.side && guard++ < 600)
        step(game);
    ASSERT_TRUE(game.entry.side.has_value());
    const Heard at_entry = voices_from(game, first);
    // Fatal because the second to last element is read next.
    ASSERT_GE(at_entry.size(), 3u); // the landing at the start, the loop, the entry
    EXPECT_EQ(at_entry[at_entry.size() - 2], (HeardVoice{"move", 1.0f, false}));
    EXPECT_EQ(at_entry.back(), (HeardVoice{"enter", 1.0f, false}));
    EXPECT_FALSE(game.move_voice.has_value());

    // Keys pressed and released while the player is held make no sound.
    step(game, {KeyUp{Key::D}, KeyDown{Key::W}});
    step(game, {KeyDown{Key::A}});
    steps(game, 26);
    step(game, {KeyUp{Key::A}, KeyDown{Key::Space}});
    ASSERT_TRUE(game.entry.side.has_value());
    EXPECT_EQ(voices_from(game, first), at_entry);
}

TEST(SoundCues, AJumpPlaysTheJumpSound)
{
    Game game = make_test_world();
    place_standing(game, Blue, {3.0f, 1.5f});
    const mixer::VoiceId first = next_voice_id(game);
    step(game, {KeyDown{Key::W}});
    EXPECT_EQ(voices_from(game, first), (Heard{{"jump", 1.0f, false}}));
}

TEST(SoundCues, LandingPlaysTheLandSoundAndPuffsTenMotes)
{
    Game game = world_before_first_landing();
    const Vec2 p0 = game.player.pos;
    ASSERT_NE(game.player.air_time, 0.0f);
    const std::size_t motes_before = game.particles.size();
    ASSERT_EQ(motes_before, 0u);
    // A copy of the generator from before the step, from which the test repeats the same draws.
    Rng draws = game.rng;
    const mixer::VoiceId first = next_voice_id(game);
    step(game);
    EXPECT_EQ(voices_from(game, first), (Heard{{"land", 1.0f, false}}));
    ASSERT_EQ(game.particles.size(), 10u);
    // Each mote from three draws: angle, speed up to 2, sideways scatter; at the feet where the
    // step began.
    for (const Particle& p : game.particles) {
        // Each call advances the generator, so angle, speed and scatter must be drawn in the same
        // order as in the game, mote by mote. The factor turns degrees into radians, and 45 to 135
        // degrees points every mote upwards.
        const float angle = uniform(draws, 45.0f, 135.0f) * 0.017453292f;
        const float speed = uniform(draws, 0.0f, 2.0f);
        const float scatter = uniform(draws, -0.25f, 0.25f);
        // The age of 0 and the unmoved position show that new motes are not yet advanced in the
        // step that creates them.
        EXPECT_EQ(p, (Particle{p0.x + scatter, p0.y - 0.5f, portable_cos(angle) * speed, portable_sin(angle) * speed,
                               0.0f}));
        EXPECT_GT(p.vy, 0.0f);
    }
    // Equal states mean that the landing step took these draws and no others.
    EXPECT_EQ(game.rng, draws);
    // The next step neither lands nor walks: no more motes, no more sounds.
    step(game);
    EXPECT_EQ(voices_from(game, first), (Heard{{"land", 1.0f, false}}));
    EXPECT_EQ(game.particles.size(), 10u);
}

TEST(WalkingDust, TwoMotesEveryThreeStepsOfWalking)
{
    Game game = walking_on_the_blue_floor();
    // Only the position changes; the player keeps the speed and goes on walking.
    game.player.pos.x = 2.0f;
    int emitted = 0;
    for (int i = 0; i < 30; ++i) {
        step(game);
        // A mote has age 0 only in the step that creates it, so each one is counted once.
        for (const Particle& p : game.particles)
            emitted += p.age == 0.0f ? 1 : 0;
    }
    // 30 steps are about half a second, and one mote per 0.025 seconds makes 0.5 / 0.025 = 20. The
    // tolerance allows for the time already gathered at the start and for rounding.
    EXPECT_NEAR(emitted, 20, 1);
}

TEST(WalkingDust, AMoteOnceMoreThanAFortiethOfASecondOfWalkingHasGathered)
{
    const struct {
        float dust_time;
        // The step adds dt first and then emits a mote for each 0.025 above the limit. The cases
        // reach 0.0249995, 0.0250005 and 0.050001, giving no mote, one, and two.
        std::size_t motes;
    } cases[] = {{0.025f - dt - 0.0000005f, 0}, {0.025f - dt + 0.0000005f, 1}, {0.05f - dt + 0.000001f, 2}};
    for (const auto& c : cases) {
        Game game = walking_on_the_blue_floor();
        // Drops the motes of the earlier walking steps, so the size counts only new ones.
        game.particles.clear();
        game.dust_time = c.dust_time;
        const Vec2 p0 = game.player.pos;
        step(game);
        ASSERT_EQ(game.particles.size(), c.motes) << c.dust_time;
        EXPECT_LE(game.dust_time, 0.025f);
        for (const Particle& p : game.particles) {
            EXPECT_EQ(p.y, p0.y - 0.5f);
            EXPECT_LE(std::hypot(p.vx, p.vy), 1.0f);
        }
    }
}

TEST(WalkingDust, StopsWhenTheWalkingStops)
{
    Game game = walking_on_the_blue_floor();
    // If this step still counted as walking, 0.02 + 1/60 = 0.0367 would emit a mote and leave
    // about 0.0117. The expected 0 means that the gathered time is dropped, not saved for the next
    // walk.
    game.dust_time = 0.02f;
    step(game, {KeyUp{Key::D}});
    EXPECT_EQ(game.dust_time, 0.0f);
}

TEST(Particles, AdvanceWithTheirVelocityThenSlowDown)
{
    std::vector<Particle> particles{{1.0f, 2.0f, 3.0f, -4.0f, 0.0f}};
    advance_particles(particles);
    ASSERT_EQ(particles.size(), 1u);
    // The position uses the speed from before the slowdown: x grows by 3 * dt, not 2.7 * dt, and
    // only then does 3 become 2.7.
    EXPECT_EQ(particles[0], (Particle{1.0f + 3.0f * dt, 2.0f + -4.0f * dt, 3.0f * 0.9f, -4.0f * 0.9f, dt}));
}

TEST(Particles, ExpireInTheirTwelfthAdvance)
{
    // The inner braces make one mote from an empty initialiser; the list itself is not empty.
    std::vector<Particle> particles{{}};
    for (int i = 1; i <= 11; ++i)
        advance_particles(particles);
    ASSERT_EQ(particles.size(), 1u);
    EXPECT_LT(particles[0].age, particle_lifetime);
    advance_particles(particles);
    EXPECT_TRUE(particles.empty());
}

TEST(Particles, AnExpiredMoteIsReplacedByTheLastOne)
{
    const float old = particle_lifetime - dt; // expires in this advance
    const struct {
        const char* name;
        std::vector<float> ages;
        // With ages old, 0 and 0.1 the first mote expires and the last takes its place. It is
        // advanced there before the next one, giving 0.1 + dt, then dt. A mote moved forward must
        // be advanced exactly once, neither skipped nor counted twice.
        std::vector<float> ages_after; // of the survivors, in list order
    } cases[] = {
        {"last expires", {0.0f, old}, {dt}},
        {"first expires, last takes its place", {old, 0.0f, 0.1f}, {0.1f + dt, dt}},
        {"two expire", {old, 0.0f, old, 0.05f}, {0.05f + dt, dt}},
        {"all expire", {old, old}, {}},
    };
    for (const auto& c : cases) {
        std::vector<Particle> particles;
        for (const float age : c.ages)
            particles.push_back({0.0f, 0.0f, 0.0f, 0.0f, age});
        advance_particles(particles);
        std::vector<float> ages;
        for (const Particle& p : particles)
            ages.push_back(p.age);
        EXPECT_EQ(ages, c.ages_after) << c.name;
    }
}

TEST(Particles, KeepMovingWhileThePlayerIsHeld)
{
    Game game = make_test_world();
    // Setting the entry directly holds the player without a walk to the block; its time of 0
    // leaves the full 29 held steps.
    game.entry = {{13, 1}, 0.0f, Side::Left, Green};
    game.particles = {{5.0f, 5.0f, 1.0f, 1.0f, 0.0f}};
    step(game);
    ASSERT_EQ(game.particles.size(), 1u);
    EXPECT_EQ(game.particles[0].age, dt);
    EXPECT_GT(game.particles[0].x, 5.0f);
    // One step and these 11 make the twelfth advance, in which the mote expires, long before the
    // entry ends.
    steps(game, 11);
    EXPECT_TRUE(game.particles.empty());
    EXPECT_TRUE(game.entry.side.has_value());
}

TEST(SpeakerButton, AClickInsideTheButtonTogglesTheMusic)
{
    // Positions in window pixels from the top, as the cursor reports them; the button spans
    // 8 <= x < 26 and 645 <= y < 667 measured from the bottom, that is 8 < y <= 30 from the top.
    const struct {
        float x;
        float y;
        bool toggles;
    } cases[] = {
        {8.0f, 30.0f, true},   {25.99f, 8.01f, true},  {17.0f, 20.0f, true}, {26.0f, 25.0f, false},
        {7.99f, 25.0f, false}, {17.0f, 30.01f, false}, {17.0f, 8.0f, false}, {600.0f, 20.0f, false},
    };
    for (const auto& c : cases) {
        // A new world for each case, as a click would otherwise toggle the state left by the one
        // before.
        Game game = make_test_world();
        step(game, {MouseMove{c.x, c.y}, MouseDown{MouseButton::left()}});
        // The game keeps y from the bottom of a window 675 high. 30 from the top becomes 645, the
        // lowest row inside; 8 becomes 667, just outside; 30.01 becomes 644.99, just below.
        EXPECT_EQ(game.mouse, (Vec2{c.x, 675.0f - c.y}));
        EXPECT_EQ(game.music_muted, c.toggles) << c.x << "," << c.y;
        EXPECT_EQ(music_volume(game), c.toggles ? 0.0f : 0.5f) << c.x << "," << c.y;
    }
}

TEST(SpeakerButton, TwoClicksRestoreTheMusic)
{
    Game game = make_test_world();
    step(game, {MouseMove{10.0f, 20.0f}, MouseDown{MouseButton::left()}, MouseUp{MouseButton::left()}});
    EXPECT_EQ(music_volume(game), 0.0f);
    // No move comes with this press: the cursor position from the earlier step still holds. The
    // release in between toggled nothing.
    step(game, {MouseDown{MouseButton::left()}});
    EXPECT_FALSE(game.music_muted);
    EXPECT_EQ(music_volume(game), 0.5f);
}

TEST(SpeakerButton, OnlyTheLeftButtonAtTheLastCursorPosition)
{
    Game game = make_test_world();
    step(game, {MouseDown{MouseButton::left()}}); // no cursor position yet: (0, 0)
    EXPECT_FALSE(game.music_muted);
    step(game, {MouseMove{10.0f, 20.0f}, MouseDown{MouseButton::right()}, MouseDown{MouseButton::middle()},
                MouseDown{MouseButton::other(4)}, MouseWheel{0.0f, 1.0f}});
    EXPECT_FALSE(game.music_muted);
    // Events act in order, so the press uses the position of the move just before it, (10, 655)
    // from the bottom, and the move away afterwards has no effect on it.
    step(game, {MouseMove{100.0f, 20.0f}, MouseMove{10.0f, 20.0f}, MouseDown{MouseButton::left()},
                MouseMove{100.0f, 20.0f}});
    EXPECT_TRUE(game.music_muted);
}

TEST(SpeakerButton, WorksWhileThePlayerIsHeld)
{
    Game game = make_test_world();
    game.entry = {{13, 1}, 0.0f, Side::Left, Green};
    step(game, {MouseMove{10.0f, 20.0f}, MouseDown{MouseButton::left()}});
    EXPECT_TRUE(game.entry.side.has_value());
    EXPECT_EQ(music_volume(game), 0.0f);
}

TEST(Input, MovementKeysAreTrackedAndOtherKeysIgnored)
{
    Game game = make_test_world();
    steps(game, 2);
    step(game, {KeyDown{Key::S}, KeyDown{Key::Enter}, KeyDown{Key::Down}, KeyDown{Key::Q}});
    EXPECT_FALSE(game.held.left());
    EXPECT_FALSE(game.held.right());
    // The timer grows by dt in each step, so it is summed the same way here; 3 * dt could round
    // differently.
    EXPECT_EQ(game.jump_time, dt + dt + dt); // no jump key among them
    step(game, {KeyDown{Key::A}, KeyDown{Key::D}});
    EXPECT_TRUE(game.held.left());
    EXPECT_TRUE(game.held.right());
    step(game, {KeyUp{Key::A}});
    EXPECT_FALSE(game.held.left());
    EXPECT_TRUE(game.held.right());
    // The events of one step are applied one after another, so the last one for each key decides.
    step(game, {KeyUp{Key::D}, KeyDown{Key::A}, KeyUp{Key::A}, KeyDown{Key::A}});
    EXPECT_TRUE(game.held.left());
    EXPECT_FALSE(game.held.right());
}

TEST(Input, HeldKeysAreTrackedWhileThePlayerIsHeld)
{
    Game game = make_test_world();
    game.entry = {{13, 1}, 0.0f, Side::Left, Green};
    step(game, {KeyDown{Key::D}});
    EXPECT_TRUE(game.held.right());
    // Still the starting position, so the player neither falls nor walks, although the key is
    // recorded for the arrival.
    EXPECT_EQ(game.player.pos, (Vec2{2.0f, 2.0f}));
}

} // namespace
} // namespace druvel::game
