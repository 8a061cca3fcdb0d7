// Game controllers end to end through SDL's own game controller layer, with SDL's virtual
// controllers standing in for real ones (no window needed): plugging in while playing, every
// button and the stick the game uses, and pulling out while a direction is held.
#include "game/held_directions.hpp"
#include "game/input_event.hpp"
#include "platform/sdl/input_records.hpp"
#include "platform/sdl/input_translation.hpp"
#include "platform/sdl/pads.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace druvel::platform {
namespace {

using game::InputEvent;
using game::PadButton;
using game::PadDown;
using game::PadGone;
using game::PadStick;
using game::PadUp;

class Pads : public ::testing::Test {
  protected:
    void SetUp() override
    {
        start_pads();
        ASSERT_TRUE(SDL_WasInit(SDL_INIT_GAMECONTROLLER)) << SDL_GetError();
    }
    void TearDown() override
    {
        for (const int index : attached_)
            SDL_JoystickDetachVirtual(index);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    // Plugs in a virtual controller with SDL's standard layout and gives its instance id, once
    // the game has opened it.
    SDL_JoystickID plug_in()
    {
        const SDL_JoystickID id = attach();
        records(); // the plugging event: the game opens the controller
        EXPECT_NE(SDL_GameControllerFromInstanceID(id), nullptr) << "the controller was not opened";
        return id;
    }

    // Plugs in a virtual controller and gives its instance id; its plugging event is left waiting.
    SDL_JoystickID attach()
    {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        attached_.push_back(index);
        return SDL_JoystickGetDeviceInstanceID(index);
    }

    void pull_out(SDL_JoystickID id)
    {
        for (auto it = attached_.begin(); it != attached_.end(); ++it) {
            if (SDL_JoystickGetDeviceInstanceID(*it) == id) {
                SDL_JoystickDetachVirtual(*it);
                attached_.erase(it);
                return;
            }
        }
        ADD_FAILURE() << "no controller " << id;
    }

    static SDL_Joystick* joystick(SDL_JoystickID id) { return SDL_JoystickFromInstanceID(id); }

    // The records the game gets from the events waiting now, as the event loop makes them.
    static std::vector<InputEvent> records()
    {
        const Window window; // no SDL window: controllers need none
        std::vector<InputEvent> made;
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (auto record = input_record(event, window)) made.push_back(*record);
        }
        return made;
    }

  private:
    std::vector<int> attached_;
};

TEST_F(Pads, ButtonsTheGameUsesBecomeRecordsAndOthersNone)
{
    const SDL_JoystickID pad = plug_in();
    struct Case {
        SDL_GameControllerButton button;
        PadButton record;
    };
    const Case cases[] = {{SDL_CONTROLLER_BUTTON_A, PadButton::South},
                          {SDL_CONTROLLER_BUTTON_BACK, PadButton::Back},
                          {SDL_CONTROLLER_BUTTON_DPAD_UP, PadButton::DpadUp},
                          {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadButton::DpadLeft},
                          {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadButton::DpadRight},
                          {SDL_CONTROLLER_BUTTON_START, PadButton::Start}};
    for (const Case& c : cases) {
        SDL_JoystickSetVirtualButton(joystick(pad), c.button, SDL_PRESSED);
        EXPECT_EQ(records(), std::vector<InputEvent>{(PadDown{pad, c.record})}) << c.button;
        SDL_JoystickSetVirtualButton(joystick(pad), c.button, SDL_RELEASED);
        EXPECT_EQ(records(), std::vector<InputEvent>{(PadUp{pad, c.record})}) << c.button;
    }
    for (const SDL_GameControllerButton other :
         {SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_Y, SDL_CONTROLLER_BUTTON_DPAD_DOWN}) {
        SDL_JoystickSetVirtualButton(joystick(pad), other, SDL_PRESSED);
        EXPECT_EQ(records(), std::vector<InputEvent>{}) << other;
    }
}

TEST_F(Pads, TheLeftStickGivesItsHorizontalPositionOnly)
{
    const SDL_JoystickID pad = plug_in();
    SDL_JoystickSetVirtualAxis(joystick(pad), SDL_CONTROLLER_AXIS_LEFTX, -32768);
    EXPECT_EQ(records(), std::vector<InputEvent>{(PadStick{pad, -1.0f})});
    SDL_JoystickSetVirtualAxis(joystick(pad), SDL_CONTROLLER_AXIS_LEFTX, 32767);
    EXPECT_EQ(records(), std::vector<InputEvent>{(PadStick{pad, 1.0f})});
    SDL_JoystickSetVirtualAxis(joystick(pad), SDL_CONTROLLER_AXIS_LEFTY, 20000);
    SDL_JoystickSetVirtualAxis(joystick(pad), SDL_CONTROLLER_AXIS_RIGHTX, 20000);
    SDL_JoystickSetVirtualAxis(joystick(pad), SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    EXPECT_EQ(records(), std::vector<InputEvent>{});
    EXPECT_EQ(stick_position(0), 0.0f);
    EXPECT_EQ(stick_position(-32767), -1.0f);
}

// Plugged in while playing, pulled out while holding left: the game lets go of left, while a
// second controller that holds right keeps holding it.
TEST_F(Pads, PullingOutAControllerLetsGoOfWhatItHeld)
{
    game::HeldDirections held;
    const auto play = [&] {
        for (const InputEvent& record : records())
            held.apply(record);
    };
    const SDL_JoystickID first = plug_in();
    const SDL_JoystickID second = plug_in();
    ASSERT_NE(first, second);
    SDL_JoystickSetVirtualButton(joystick(first), SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_PRESSED);
    SDL_JoystickSetVirtualAxis(joystick(second), SDL_CONTROLLER_AXIS_LEFTX, 30000);
    play();
    ASSERT_TRUE(held.left());
    ASSERT_TRUE(held.right());

    pull_out(first);
    const std::vector<InputEvent> made = records();
    // SDL may let go of the held buttons first; the last record says the controller is gone.
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made.back(), InputEvent{PadGone{first}});
    for (const InputEvent& record : made)
        held.apply(record);
    EXPECT_FALSE(held.left());
    EXPECT_TRUE(held.right());
    EXPECT_EQ(SDL_GameControllerFromInstanceID(first), nullptr) << "the pulled-out controller is still open";
}

// The page drops every waiting event when the game starts, the plugging events of controllers
// plugged in on its cover among them: those controllers are opened all the same, once, and play.
TEST_F(Pads, ControllersWhosePluggingEventsWereDroppedAreOpened)
{
    const SDL_JoystickID pad = attach();
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    ASSERT_EQ(SDL_GameControllerFromInstanceID(pad), nullptr);

    open_plugged_pads();
    open_plugged_pads();
    ASSERT_NE(SDL_GameControllerFromInstanceID(pad), nullptr) << "the controller was not opened";
    SDL_JoystickSetVirtualButton(joystick(pad), SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
    EXPECT_EQ(records(), std::vector<InputEvent>{(PadDown{pad, PadButton::South})});
    // Opened once: a single close lets go of it.
    SDL_GameControllerClose(SDL_GameControllerFromInstanceID(pad));
    EXPECT_EQ(SDL_GameControllerFromInstanceID(pad), nullptr) << "the controller was opened twice";
}

} // namespace
} // namespace druvel::platform
