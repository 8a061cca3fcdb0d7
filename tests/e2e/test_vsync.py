"""The game started with --vsync plays as the default game does: it shows the Blue room, real key
presses walk the player into the Green room, and the close request ends it within half a second
with status 0. While its window is hidden it shows no frame, yet a close still ends it within half
a second with status 0: the close request and SIGTERM with the window unmapped, and the window
manager's close with the window minimised (openbox). A window that comes back plays on."""

import contextlib
import signal
import time
from pathlib import Path


from harness import GREEN_BACKGROUND, Openbox


@contextlib.contextmanager
def vsync_game(start_game, display, tools, work_dir):
    """The --vsync game, with the present probe writing its count of frames about once a second
    while it shows frames; gives the game, its window once the Blue room shows, and the count's
    file."""
    counts = Path(work_dir, "counts")
    counts.unlink(missing_ok=True)
    with start_game(display, "--vsync", environment={
            "SDL_AUDIODRIVER": "dummy", "LD_PRELOAD": tools.need("present_probe"),
            "PRESENT_PROBE_COUNT_FILE": str(counts)}) as game:
        yield game, game.wait_for_blue_room(30), counts


def walk_into_green_room(game, display, window):
    """Holds D until the open space of the window shows the Green room."""
    display.focus(window)
    with display.hold("d"):
        game.wait_for_pixel(game.open_cell(window), GREEN_BACKGROUND, 20)


def expect_no_frames_while_hidden(game, counts, how):
    """Requires the hidden game to show no frame for two seconds: the probe, which writes after a
    frame once a second has passed since its last count, writes nothing new. The first second and
    a half lets a count of the frames shown before the window went away be written."""
    time.sleep(1.5)
    before = counts.read_text()
    time.sleep(2)
    after = counts.read_text()
    assert before == after, f"the game showed frames while its window was {how} (count {before}, then {after})"
    game.expect_running(f"while its window was {how}")


def test_shown_game_walks_and_closes(x_display, start_game, tools, tmp_path):
    with vsync_game(start_game, x_display, tools, tmp_path) as (game, window, counts):
        walk_into_green_room(game, x_display, window)
        print(f"shown: the close took {game.close(window).process_ms} ms")


def test_unmapped_game_shows_no_frame_and_plays_on_when_back(x_display, start_game, tools, tmp_path):
    with vsync_game(start_game, x_display, tools, tmp_path) as (game, window, counts):
        x_display.run("xdotool", "windowunmap", "--sync", str(window))
        expect_no_frames_while_hidden(game, counts, "unmapped")
        x_display.run("xdotool", "windowmap", "--sync", str(window))
        walk_into_green_room(game, x_display, window)
        x_display.run("xdotool", "windowunmap", "--sync", str(window))
        expect_no_frames_while_hidden(game, counts, "unmapped again")
        print(f"unmapped again: the close took {game.close(window).process_ms} ms")


def test_unmapped_game_ends_on_sigterm(x_display, start_game, tools, tmp_path):
    with vsync_game(start_game, x_display, tools, tmp_path) as (game, window, counts):
        x_display.run("xdotool", "windowunmap", "--sync", str(window))
        expect_no_frames_while_hidden(game, counts, "unmapped")
        game.signal(signal.SIGTERM)
        game.ends_with_success("SIGTERM")


def test_minimised_game_shows_no_frame_and_closes(x_display, start_game, tools, tmp_path):
    with Openbox(x_display), vsync_game(start_game, x_display, tools, tmp_path) as (game, window, counts):
        x_display.run("xdotool", "windowminimize", "--sync", str(window))
        expect_no_frames_while_hidden(game, counts, "minimised")
        print(f"minimised: the window manager's close took {game.close(window).process_ms} ms")
