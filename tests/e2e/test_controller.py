"""A game controller plays as the keys do, through SDL's Linux joystick driver reading an evdev
device (harness.Controller). Plugged in before the start, holding the d-pad or the left stick right
walks the player along the floor of the Blue room into the Green block and the game zooms into the
Green room; the south button or d-pad up lifts the player off the floor into the cells above it.
Plugged in while the game runs, the controller is found and plays at once: SDL then watches
/dev/input, as it does wherever it does not use udev (in a container or a sandbox); with udev it
would wait for udev's announcement, which a device served through FUSE never gets. The game names
each controller it opens in its log, and logs nothing else."""

import time

import pytest

from harness import GREEN_BACKGROUND, Controller, differing_pixels, wait_until
from harness.controller import NAME, STICK_RIGHT

RUNS_RIGHT = {
    "d-pad": lambda pad: pad.lean("hat0x", 1),
    "left stick": lambda pad: pad.lean("x", STICK_RIGHT),
}
JUMPS = {
    "south button": lambda pad: pad.hold("south"),
    "d-pad up": lambda pad: pad.lean("hat0y", -1),
}
# The three cells above the one the player stands in at the start, as (width, height, left, top)
# of the frame: open space, which only a player off the floor reaches.
ABOVE_THE_START = (80, 135, 50, 450)
PLUGGED_IN = f"plugged in: {NAME}"


@pytest.fixture
def controller(tmp_path):
    with Controller(tmp_path) as pad:
        yield pad


@pytest.fixture
def play(x_display, start_game, controller):
    """play(**environment): the game, to be run by `with`, seeing the controller's /dev/input and
    logging what it does with controllers."""
    def start(**environment):
        return start_game(x_display, launcher=controller.launcher,
                          environment={"SDL_AUDIODRIVER": "dummy", "DRUVEL_LOG": "info", **environment})

    return start


def ready_to_play(game, x_display):
    """The window once it shows the Blue room and has the focus, with the controller open."""
    window = game.wait_for_blue_room()
    x_display.focus(window)
    wait_until(lambda: PLUGGED_IN in game.stderr(), 10,
               lambda: f"the game did not open the controller; its log says: {game.stderr()}")
    return window


def expect_only_the_controller_logged(game):
    game.expect_running()
    others = [line for line in game.stderr().splitlines() if PLUGGED_IN not in line]
    assert not others, f"unexpected output on standard error: {others}"


def walk_into_the_green_room(game, window, runs_right, pad):
    with runs_right(pad):
        game.wait_for_pixel(game.open_cell(window), GREEN_BACKGROUND, 20)
    expect_only_the_controller_logged(game)


@pytest.mark.parametrize("runs_right", RUNS_RIGHT.values(), ids=RUNS_RIGHT.keys())
def test_holding_right_walks_into_the_green_room(x_display, play, controller, runs_right):
    controller.plug_in()
    with play() as game:
        window = ready_to_play(game, x_display)
        walk_into_the_green_room(game, window, runs_right, controller)


@pytest.mark.parametrize("jump", JUMPS.values(), ids=JUMPS.keys())
def test_jump_lifts_the_player_off_the_floor(x_display, play, controller, jump):
    controller.plug_in()
    with play() as game:
        window = ready_to_play(game, x_display)
        time.sleep(1)  # the first frames settle, as for the Blue room's reference
        left, top = x_display.origin(window)
        width, height, x, y = ABOVE_THE_START
        area = (width, height, left + x, top + y)
        resting = x_display.screenshot(area)

        def player_above_the_floor():
            # A jump is over within a second: each try presses, looks while held, and lets go.
            with jump(controller):
                return differing_pixels(resting, x_display.screenshot(area)) > 0

        wait_until(player_above_the_floor, 10, "the player never rose into the cells above its start")
        expect_only_the_controller_logged(game)


def test_controller_plugged_in_while_playing_walks_into_the_green_room(x_display, play, controller):
    with play(SDL_JOYSTICK_DISABLE_UDEV="1") as game:
        game.wait_for_blue_room()
        assert PLUGGED_IN not in game.stderr(), "the controller was open before it was plugged in"
        controller.plug_in()
        window = ready_to_play(game, x_display)
        walk_into_the_green_room(game, window, RUNS_RIGHT["d-pad"], controller)
