// Every way to run, jump and mute: the letter keys, the arrow keys and game controllers, and how
// the sources of one direction combine.
#include "game/held_directions.hpp"
#include "game/input_event.hpp"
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

// Sends input records to the game or straight to HeldDirections and checks what the player does or
// which directions count as held. Tests with a Game place the player standing, pass records
// through update or step, and read the speed, the held state or the music. Tests on HeldDirections
// alone apply records one at a time, so the order of the calls is what they examine. The two pad
// numbers just tell controllers apart.
constexpr PadId pad_one = 3;
constexpr PadId pad_two = 7;

// The horizontal speed the player has after one step from standing with these records.
float run_speed_after(const std::vector<InputEvent>& input)
{
    // Each call builds its own world, so no speed or held direction carries over from one case to
    // the next.
    Game game = make_test_world();
    place_standing(game, Blue, {6.0f, 1.5f});
    update(game, input);
    return game.player.vel.x;
}

TEST(Controls, EverySourceOfADirectionRuns)
{
    const float running_right = run_speed_after({KeyDown{Key::D}});
    // With a speed of zero, left, right and standing still would all compare equal and the table
    // would prove nothing.
    ASSERT_GT(running_right, 0.0f);
    struct Case {
        std::string source;
        std::vector<InputEvent> press;
        float speed;
    };
    // A stick is all or nothing: 0.26 must give exactly the speed of the D key, as a full push
    // does. A value equal to stick_dead_zone still counts as rest, and opposite directions cancel
    // to 0.
    const Case cases[] = {
        {"A", {KeyDown{Key::A}}, -running_right},
        {"left arrow", {KeyDown{Key::Left}}, -running_right},
        {"right arrow", {KeyDown{Key::Right}}, running_right},
        {"d-pad left", {PadDown{pad_one, PadButton::DpadLeft}}, -running_right},
        {"d-pad right", {PadDown{pad_one, PadButton::DpadRight}}, running_right},
        {"stick all the way left", {PadStick{pad_one, -1.0f}}, -running_right},
        {"stick just past the dead zone", {PadStick{pad_one, 0.26f}}, running_right},
        {"stick at the dead zone", {PadStick{pad_one, stick_dead_zone}}, 0.0f},
        {"stick inside the dead zone, leaning left", {PadStick{pad_one, -0.2f}}, 0.0f},
        {"d-pad up (a jump, not a run)", {PadDown{pad_one, PadButton::DpadUp}}, 0.0f},
        {"both directions at once", {KeyDown{Key::Left}, PadDown{pad_one, PadButton::DpadRight}}, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run_speed_after(c.press), c.speed) << c.source;
}

TEST(Controls, EveryJumpPressJumps)
{
    const InputEvent presses[] = {KeyDown{Key::W}, KeyDown{Key::Space}, KeyDown{Key::Up},
                                  PadDown{pad_one, PadButton::South}, PadDown{pad_one, PadButton::DpadUp}};
    for (const InputEvent& press : presses) {
        // A new world for each press, so that every jump starts from standing and not from the
        // flight of the one before.
        Game game = make_test_world();
        place_standing(game, Blue, {3.0f, 1.5f});
        step(game, {press});
        EXPECT_EQ(game.player.vel.y, 11.0f) << "record " << press.index();
    }
    Game game = make_test_world();
    place_standing(game, Blue, {3.0f, 1.5f});
    // All three records go into one step, so a jump from any of them would show in the vertical
    // speed.
    step(game, {PadDown{pad_one, PadButton::Back}, KeyDown{Key::Down}, PadUp{pad_one, PadButton::South}});
    EXPECT_EQ(game.player.vel.y, 0.0f) << "Back, the down arrow and a released button do not jump";
}

// A direction stays held while any source still holds it, whatever order they are let go in.
TEST(Controls, SourcesOfADirectionCombine)
{
    // Three sources hold right: a key, one controller's d-pad and another's stick. They are let go
    // one by one, and right ends with the last, when 0.1 brings the stick back inside the dead
    // zone.
    HeldDirections held;
    held.apply(KeyDown{Key::D});
    held.apply(PadDown{pad_one, PadButton::DpadRight});
    held.apply(PadStick{pad_two, 0.9f});
    held.apply(KeyUp{Key::D});
    EXPECT_TRUE(held.right()) << "the d-pad and the second stick still hold it";
    held.apply(PadUp{pad_one, PadButton::DpadRight});
    EXPECT_TRUE(held.right()) << "the second controller's stick still holds it";
    held.apply(PadStick{pad_two, 0.1f});
    EXPECT_FALSE(held.right());

    // A and the left arrow are remembered separately. With one shared flag, letting go of A would
    // also drop the arrow.
    held.apply(KeyDown{Key::A});
    held.apply(KeyDown{Key::Left});
    held.apply(KeyUp{Key::A});
    EXPECT_TRUE(held.left()) << "the arrow still holds it";
    held.apply(KeyUp{Key::Left});
    EXPECT_FALSE(held.left());

    // One controller letting go does not let go for another.
    held.apply(PadDown{pad_one, PadButton::DpadLeft});
    held.apply(PadDown{pad_two, PadButton::DpadLeft});
    held.apply(PadUp{pad_two, PadButton::DpadLeft});
    EXPECT_TRUE(held.left());
}

TEST(Controls, AnUnpluggedControllerLetsGoOfAllItHeld)
{
    Game game = make_test_world();
    place_standing(game, Blue, {6.0f, 1.5f});
    step(game, {PadDown{pad_one, PadButton::DpadRight}, PadStick{pad_two, -1.0f}, KeyDown{Key::A}});
    // Left has two sources here, the stick of pad_two and the A key, so both must end before left
    // is free. Right stays held by the d-pad of pad_one.
    step(game, {PadGone{pad_two}, KeyUp{Key::A}});
    EXPECT_TRUE(game.held.right());
    EXPECT_FALSE(game.held.left()) << "the unplugged stick still holds left";
    step(game, {PadGone{pad_one}});
    EXPECT_FALSE(game.held.right());
    // The player slows down over several steps, so the speed is checked after 30 of them and
    // against a small limit instead of zero.
    steps(game, 30);
    EXPECT_LT(std::fabs(game.player.vel.x), 0.01f) << "the player kept running after the controller was unplugged";

    // The same number on a controller plugged in later starts with nothing held.
    step(game, {PadDown{pad_one, PadButton::DpadLeft}, PadGone{pad_one}, PadStick{pad_one, 0.0f}});
    // The records of one step are applied in order: the press holds left, the unplugging clears
    // it, and the resting stick of the same number brings nothing back.
    EXPECT_FALSE(game.held.left());
    EXPECT_FALSE(game.held.right());
}

TEST(Controls, ReleasesOfWhatWasNeverPressedChangeNothing)
{
    HeldDirections held;
    held.apply(PadUp{pad_one, PadButton::DpadLeft});
    held.apply(PadGone{pad_two});
    held.apply(KeyUp{Key::Right});
    EXPECT_FALSE(held.left());
    EXPECT_FALSE(held.right());
    // Unplugging a controller that holds nothing must leave a held key alone.
    held.apply(KeyDown{Key::Right});
    held.apply(PadGone{pad_one});
    EXPECT_TRUE(held.right()) << "a controller's unplugging lets go of the keyboard";
}

TEST(Controls, ControllersBeyondEightDoNotRunButDoNotDisturbTheOthers)
{
    HeldDirections held;
    for (PadId pad = 0; pad < 8; ++pad)
        held.apply(PadStick{pad, 0.0f});
    held.apply(PadStick{100, 0.0f}); // at rest: takes no slot
    for (PadId pad = 0; pad < 8; ++pad)
        held.apply(PadStick{pad, 0.5f});
    EXPECT_TRUE(held.right());
    for (PadId pad = 0; pad < 8; ++pad)
        held.apply(PadStick{pad, 0.0f});
    // The eight sticks are back at rest but their controllers keep their slots, so this press from
    // pad 100 finds none and is dropped.
    held.apply(PadDown{100, PadButton::DpadLeft});
    EXPECT_FALSE(held.left()) << "a ninth controller took a slot";
    held.apply(PadGone{3});
    // The press is sent again because the earlier one was not remembered. Slots go by use and not
    // by number, so pad 100 can take the one that pad 3 gave up.
    held.apply(PadDown{100, PadButton::DpadLeft});
    EXPECT_TRUE(held.left()) << "an unplugged controller's slot was not freed";
}

TEST(Controls, BackTogglesTheMusicAsTheSpeakerButtonDoes)
{
    Game game = make_test_world();
    // Looks the voice up anew at each call, so it gives the present volume. Muting must keep the
    // voice alive at volume 0, or value() would have nothing to return.
    const auto volume = [&] { return game.mixer->voice(game.music_voice).value().volume; };
    const float playing = volume();
    ASSERT_GT(playing, 0.0f);
    step(game, {PadDown{pad_one, PadButton::Back}});
    EXPECT_TRUE(game.music_muted);
    EXPECT_EQ(volume(), 0.0f);
    // The release must not toggle, or the two records would cancel out and leave the music muted.
    // The mute state is shared, so a second controller can undo what the first did.
    step(game, {PadUp{pad_one, PadButton::Back}, PadDown{pad_two, PadButton::Back}});
    EXPECT_FALSE(game.music_muted);
    EXPECT_EQ(volume(), playing);
}

} // namespace
} // namespace druvel::game
