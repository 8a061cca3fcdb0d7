"""The game as a native Wayland client of sway (headless, with Debian's default configuration, on
a 2560 x 1440 screen), with real input through sway's virtual keyboard and pointer:

- its window is an xdg_shell toplevel whose app id is the application id; sway floats it at
  675 x 675, and it shows the Blue room identical, pixel for pixel, to the game's frame on X11;
- a click on the speaker button mutes, a second one unmutes;
- F11 makes it fullscreen: the frame scaled by 2, centred on black, pixel for pixel, whose scaled
  speaker button answers clicks; Alt+Enter brings back the floating 675 x 675 window;
- tiled by the player, the window keeps its 675 x 675, which sway centres in the tile; floating
  again, it is the same window; holding D walks the player into the Green room;
- moved to another workspace, the game goes on, and sway's close request ends it within half a
  second with status 0; a normal run writes nothing to standard error;
- the same game as an X11 client of sway's Xwayland is an xwayland window with the application id
  as its class, showing the same Blue room, and closes the same way;
- then, on a busy machine, ten more games each play three seconds with keys held and must be gone
  within half a second of the close request. Each starts after the keyboard last typed on (the
  previous game's wtype) has gone, so sway gives it the focus with keyboard modifiers but no
  keymap, which crashed SDL 2.26 (see docs/workarounds.md).
"""

import time

import pytest

from harness import GREEN_BACKGROUND, Sway, Xvfb, differing_pixels, expect_same, load, scaled_on_black
from harness.pictures import FRAME, speaker_area, speaker_point
from harness.rooms import blue_room, expect_blue_room

SCREEN = (2560, 1440)
FACTOR = min(SCREEN) // FRAME  # the largest whole factor that fits
CORNER = ((SCREEN[0] - FACTOR * FRAME) // 2, (SCREEN[1] - FACTOR * FRAME) // 2)
TRIES = 10
QUIET = {"DRUVEL_LOG": None, "SDL_AUDIODRIVER": "dummy"}


@pytest.fixture(scope="module")
def reference(tools, tmp_path_factory):
    """The game's Blue room on X11."""
    work_dir = tmp_path_factory.mktemp("reference")
    with Xvfb(work_dir) as display:
        return blue_room(tools.need("game"), display, work_dir)


@pytest.fixture(scope="module")
def sway(tools, tmp_path_factory):
    with Sway(tmp_path_factory.mktemp("sway"), tools.need("wayland_pointer"), SCREEN) as compositor:
        yield compositor


def expect_speaker_answers(game, sway, corner, factor):
    """A click on the speaker button (scaled by `factor`, the frame at `corner`) mutes, a second
    one unmutes."""
    button = speaker_area(corner, factor)
    note = sway.screenshot(button)
    sway.click(*speaker_point(corner, factor))
    time.sleep(1)
    assert differing_pixels(note, sway.screenshot(button)) > 0, "a click on the speaker button did not mute"
    sway.click(*speaker_point(corner, factor))
    sway.park_pointer()
    time.sleep(1)
    assert differing_pixels(note, sway.screenshot(button)) == 0, "a second click on the speaker button did not unmute"


def test_native_wayland_game(sway, reference, start_game, tools):
    app_id = tools.need("app_id")
    with start_game(sway, environment=QUIET) as game:
        window = game.wait_for_blue_room(30)
        node = sway.node(window)
        assert node["shell"] == "xdg_shell", f"the window is not a native Wayland (xdg_shell) window: {node}"
        assert node["app_id"] == app_id, f"the window's app id is not the application id {app_id}: {node}"
        assert node["type"] == "floating_con", f"sway did not float the window: {node}"
        expect_blue_room(game, window, reference, "wayland")
        origin = sway.origin(window)
        expect_speaker_answers(game, sway, origin, 1)

        sway.tap("F11")
        sway.wait_for_node(window, lambda node: node["fullscreen_mode"] == 1 and (
            node["window_rect"]["width"], node["window_rect"]["height"]) == SCREEN, "fullscreen", game)
        time.sleep(1)
        expect_same(scaled_on_black(reference, FACTOR, CORNER, SCREEN), sway.whole_screen(),
                    f"fullscreen, against the frame scaled by {FACTOR} and centred")
        expect_speaker_answers(game, sway, CORNER, FACTOR)

        sway.tap("alt+Return")
        sway.wait_for_node(window, lambda node: node["fullscreen_mode"] == 0 and node["type"] == "floating_con" and (
            node["window_rect"]["width"], node["window_rect"]["height"]) == (FRAME, FRAME), "a floating window", game)
        assert sway.origin(window) == origin, f"the window came back at {sway.origin(window)}, not at {origin}"
        expect_blue_room(game, window, reference, "windowed-again")

        # Tiled, the window keeps its 675 x 675 (its surface's geometry), centred in the tile.
        sway.command(f"[con_id={window}] floating disable")
        sway.wait_for_node(window, lambda node: node["type"] == "con" and node["window_rect"]["width"] > FRAME and (
            node["geometry"]["width"], node["geometry"]["height"]) == (FRAME, FRAME), "tiled", game)
        time.sleep(1)
        width, height, left, top = sway.geometry(window)
        expect_same(reference, sway.screenshot((FRAME, FRAME, left + (width - FRAME) // 2, top + (height - FRAME) // 2)),
                    f"the window tiled in {width}x{height}, at its centre")

        sway.command(f"[con_id={window}] floating enable")
        sway.wait_for_node(window, lambda node: node["type"] == "floating_con" and (
            node["window_rect"]["width"], node["window_rect"]["height"]) == (FRAME, FRAME), "floating again", game)
        # Its keyboard goes away with D still down: what comes next starts with the keyboard
        # last typed on gone.
        with sway.hold("d"):
            game.wait_for_pixel(game.open_cell(window), GREEN_BACKGROUND, 20)

        sway.command(f"[con_id={window}] move container to workspace 2")
        sway.wait_for_node(window, lambda node: not node["visible"], "hidden", game)
        time.sleep(1)
        game.expect_running("on another workspace")
        print(f"closed by sway on another workspace {game.close(window).process_ms} ms after its request")
        game.expect_quiet()
        sway.command("workspace 1")


def test_xwayland_game(sway, reference, start_game, tools):
    app_id = tools.need("app_id")
    xwayland = sway.xwayland()
    with start_game(xwayland, environment=QUIET) as game:
        window = game.wait_for_blue_room(30)
        node = sway.node(window)
        assert node["shell"] == "xwayland", f"the X11 game is not an Xwayland window: {node}"
        assert node["window_properties"]["class"] == app_id, \
            f"the Xwayland window's class is not the application id {app_id}: {node}"
        expect_blue_room(game, window, reference, "xwayland")
        print(f"Xwayland: closed by sway {game.close(window).process_ms} ms after its request")
        game.expect_quiet()


def test_busy_closes(sway, start_game):
    times = []
    with load(2):
        for attempt in range(1, TRIES + 1):
            with start_game(sway, environment={"SDL_AUDIODRIVER": "dummy"}) as game:
                window = game.wait_for_window()
                with sway.playing(window):
                    game.expect_running(f"on its own (try {attempt})")
                    times.append(game.close(window).process_ms)
    print(f"busy closes: {TRIES} of {TRIES} ended; milliseconds from request to exit: {' '.join(map(str, times))}")
