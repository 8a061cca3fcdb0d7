"""Fullscreen with no window manager. On screens of 1920 x 1080 and 2560 x 1440, F11 (a real key
press) fills the screen with the windowed frame scaled by the largest whole factor that fits (1
and 2), centred on black, pixel for pixel; a click on the scaled speaker button mutes and a second
one unmutes, a click on the black border beside it does nothing; Alt+Enter brings back the 675 x
675 window showing exactly the windowed frame; and a close request in fullscreen ends the game
with status 0. On a screen of 640 x 480, smaller than the frame, fullscreen shows the frame shrunk
to 480 x 480 and centred, pixel for pixel the windowed frame sampled by the game's own rule, and a
close request ends it with status 0."""

import os
import time
from pathlib import Path

import pytest

from harness import Xvfb, differing_pixels, expect_same, scaled_on_black, wait_until
from harness.pictures import FRAME, shrunk_on_black, speaker_area, speaker_point

# The windowed frame each screen's game showed, for the screen too small to show it.
WINDOWED_FRAMES = {}


def wait_for_geometry(game, display, window, size, origin):
    """Waits (up to 10 s) until the window's client area is `size` at `origin`."""
    def placed():
        game.expect_running()
        return display.geometry(window) == (*size, *origin)

    wait_until(placed, 10, lambda: f"the window is {display.geometry(window)}, not {size} at {origin}")


def windowed_frame(game, display, window):
    """The frame once the player has landed and stands still in the Blue room: from then on every
    frame is the same."""
    time.sleep(2)
    return display.screenshot((FRAME, FRAME, *display.origin(window)))


def go_fullscreen(game, display, window, screen):
    display.focus(window)
    display.tap("F11")
    wait_for_geometry(game, display, window, screen, (0, 0))
    time.sleep(1)


def keep_screenshots(screen, pictures):
    folder = os.environ.get("E2E_KEEP_SCREENSHOTS")
    if folder:
        Path(folder, screen).mkdir(parents=True, exist_ok=True)
        for name, picture in pictures.items():
            picture.save(Path(folder, screen, f"{name}.png"))


@pytest.mark.parametrize("screen, factor, corner", [
    ((1920, 1080), 1, (622, 202)),
    ((2560, 1440), 2, (605, 45)),
], ids=["1920x1080", "2560x1440"])
def test_fullscreen_scales_by_whole_factor(start_game, tmp_path, screen, factor, corner):
    with Xvfb(tmp_path, screen) as display, start_game(display, environment={"SDL_AUDIODRIVER": "dummy"}) as game:
        window = game.wait_for_window()
        origin = display.origin(window)
        windowed = WINDOWED_FRAMES[screen] = windowed_frame(game, display, window)

        go_fullscreen(game, display, window, screen)
        fullscreen = display.whole_screen()
        keep_screenshots(f"{screen[0]}x{screen[1]}", {"windowed": windowed, "fullscreen": fullscreen})
        expect_same(scaled_on_black(windowed, factor, corner, screen), fullscreen,
                    f"fullscreen on {screen}, against the windowed frame scaled by {factor} at {corner}")

        button = speaker_area(corner, factor)
        note = display.screenshot(button)
        # On the black border at the screen's own (17, 19), where the button would be if the
        # cursor's position reached the game unmapped: outside the picture, so no button is there.
        display.click(*speaker_point((0, 0)))
        time.sleep(1)
        assert differing_pixels(note, display.screenshot(button)) == 0, "a click on the black border changed the speaker button"
        display.click(*speaker_point(corner, factor))
        time.sleep(1)
        assert differing_pixels(note, display.screenshot(button)) > 0, "a click on the speaker button in fullscreen did not mute"
        display.click()
        time.sleep(1)
        assert differing_pixels(note, display.screenshot(button)) == 0, "a second click on the speaker button did not unmute"
        # Out of the way of the window, which is about to come back.
        display.move(0, 0)

        display.tap("alt+Return")
        wait_for_geometry(game, display, window, (FRAME, FRAME), origin)
        time.sleep(1)
        expect_same(windowed, display.screenshot((FRAME, FRAME, *origin)), "the window after fullscreen")

        display.tap("F11")
        wait_for_geometry(game, display, window, screen, (0, 0))
        time.sleep(0.5)
        game.close_untimed(window)
        game.expect_quiet()


def test_fullscreen_shrinks_on_a_small_screen(start_game, tmp_path):
    screen = (640, 480)
    # The window does not fit on this screen, so the windowed frame comes from a larger one (the
    # same frame: the player stands still in the Blue room).
    if (1920, 1080) not in WINDOWED_FRAMES:
        with Xvfb(tmp_path, (1920, 1080)) as display, \
                start_game(display, environment={"SDL_AUDIODRIVER": "dummy"}) as game:
            WINDOWED_FRAMES[(1920, 1080)] = windowed_frame(game, display, game.wait_for_window())
    windowed = WINDOWED_FRAMES[(1920, 1080)]
    size = min(screen)
    with Xvfb(tmp_path, screen) as display, start_game(display, environment={"SDL_AUDIODRIVER": "dummy"}) as game:
        window = game.wait_for_window()
        time.sleep(2)
        go_fullscreen(game, display, window, screen)
        fullscreen = display.whole_screen()
        keep_screenshots("640x480", {"fullscreen": fullscreen})
        expect_same(shrunk_on_black(windowed, size, screen), fullscreen,
                    f"fullscreen on {screen}, against the windowed frame shrunk to {size} x {size}")
        game.close_untimed(window)
        game.expect_quiet()
