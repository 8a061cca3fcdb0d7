"""The Windows build under Wine, in an X server of its own (Xvfb):
- the unit tests (druvel_tests.exe) pass;
- the game's window "Druvel" appears with a 675 x 675 client area, drawing through the desktop
  OpenGL fallback (logged at info level), and shows the Blue room exactly, pixel for pixel, as the
  Linux game does; holding D (real key presses) walks the player into the Green room, and a close
  request (WM_DELETE_WINDOW to Wine's X window) ends it with status 0;
- after three seconds of play a close request ends it within half a second with status 0, twenty
  times in a row with Wine's own audio (no device here) and twenty with SDL's dummy driver, on a
  busy machine;
- started from a console as Windows starts a windowed program (without standard handles of its
  own), --version and --help answer on that console; a wrong argument, and a fatal error with no
  usable video driver, appear on that console and in a message box titled "Druvel", and the exit
  status is not 0."""

import re
import shlex

import pytest

from harness import GREEN_BACKGROUND, Failure, Game, load, rooms
from harness.pictures import FRAME

TRIES_PER_SOUND = 20


def test_unit_tests_pass(wine, windows_build, report):
    done = wine.run(["wine", "./druvel_tests.exe", "--gtest_brief=1"], timeout=900, what="druvel_tests.exe",
                    cwd=windows_build / "tests", environment={"DISPLAY": None}, check=False)
    output = done.stdout + done.stderr
    assert done.returncode == 0, f"druvel_tests.exe failed under Wine with status {done.returncode}:\n{output}"
    report("druvel_tests.exe: " + " ".join(line for line in output.splitlines() if line.startswith("[  PASSED  ]")))


def test_blue_room_then_green_room(wine, x_display, windows_build, linux_blue_room, tmp_path, report):
    with wine.game(windows_build / "druvel.exe", x_display, work_dir=tmp_path,
                   environment={"SDL_AUDIODRIVER": "dummy", "DRUVEL_LOG": "info"}) as game:
        window = game.wait_for_blue_room(60)
        fallback = re.search(r"info druvel::platform::native\] No OpenGL ES 2\.0 context \(.*\); "
                             r"drawing through desktop OpenGL(.*)", game.stderr())
        assert fallback, f"the desktop OpenGL fallback was not logged: {game.stderr()}"
        report(f"desktop OpenGL under Wine:{fallback[1]}")

        rooms.expect_blue_room(game, window, linux_blue_room, "windows")
        report("Blue room of the Windows game: identical to the Linux game's, pixel for pixel")

        x_display.focus(window)
        with x_display.hold("d"):
            game.wait_for_pixel(game.open_cell(window), GREEN_BACKGROUND, 30)
        report("walked into the Green room")
        game.close_untimed(window)


# Wine's own audio finds no output device here (the game plays on without sound); SDL's dummy
# driver is the other sound a player may have. Mesa under Wine is the host's driver inside the
# game's own process, with its shader cache on as a player has it: its cache thread would lower
# itself to nice 19, and the game keeps it at its own priority there too.
@pytest.mark.parametrize("audio", [None, "dummy"], ids=["wine-audio", "sdl-dummy"])
def test_closes_after_play_on_a_busy_machine(wine, x_display, windows_build, tmp_path, audio, report):
    times = []
    with load(2):
        for attempt in range(1, TRIES_PER_SOUND + 1):
            with wine.game(windows_build / "druvel.exe", x_display, work_dir=tmp_path,
                           environment={"SDL_AUDIODRIVER": audio}) as game:
                window = game.wait_for_window(60)
                with x_display.playing(window):
                    game.expect_running(f"on its own (try {attempt})")
                    if attempt == 1:
                        game.expect_threads_at_game_priority()
                        if audio is None:
                            assert "no output device available" in game.stderr(), \
                                f"Wine's own audio was expected to find no device here: {game.stderr()}"
                    try:
                        times.append(game.close(window).process_ms)
                    except Failure as failure:
                        raise Failure(f"try {attempt}: {failure}; the tries before took {times} ms") from None
    sound = audio or "Wine's own audio"
    report(f"closed after play, sound through {sound}: {TRIES_PER_SOUND} of {TRIES_PER_SOUND} within half a "
           f"second; milliseconds: {' '.join(map(str, times))}")


def from_console(wine, windows_build, display, tmp_path, arguments=(), environment=None):
    """The game started from Wine's console (a terminal, as cmd or PowerShell would be) the way
    Windows starts a windowed program from a console: without standard handles of its own
    (run_without_handles; Wine would otherwise hand it the console's), so that the console shows
    only what the game writes to the console it attaches to. The console is the Game's output."""
    game = wine.windows_path(windows_build / "druvel.exe")
    command = shlex.join(["wine", "cmd", "/c", str(windows_build / "tests" / "run_without_handles.exe"), game,
                          *arguments])
    return Game("script", display, ["-qfec", command, "/dev/null"], work_dir=tmp_path,
                environment={**wine.env, "SDL_VIDEODRIVER": None, **(environment or {})})


def console_text(game):
    """What the console showed: each character comes with escape sequences of its own, and a
    cursor step is a space."""
    text = game.stdout().replace("\x1b[1C", " ")
    return re.sub(r"\x1b\[[0-9;?]*[A-Za-z]", "", text).replace("\r", "")


@pytest.mark.parametrize("option, expected", [
    ("--version", r"Druvel [0-9]+\.[0-9]+\.[0-9]+"),
    ("--help", r"Usage: druvel"),
], ids=["version", "help"])
def test_answers_on_the_console(wine, x_display, windows_build, tmp_path, option, expected):
    with from_console(wine, windows_build, x_display, tmp_path, [option]) as game:
        status = game.wait_for_end(20, f"{option} from the console")
        assert status == 0, f"{option} ended with status {status}"
        assert re.search(expected, console_text(game)), f"{option} showed nothing on the console: {console_text(game)}"


# A wrong argument, and a fatal error forced by asking for a video driver that does not exist.
@pytest.mark.parametrize("error, arguments, environment, expected", [
    ("argument", ["--no-such-option"], {}, r'unknown argument "--no-such-option"'),
    ("driver", [], {"SDL_VIDEODRIVER": "druvel_no_such_driver"}, r"fatal error: .*druvel_no_such_driver"),
], ids=["argument", "driver"])
def test_error_on_the_console_and_in_a_message_box(wine, x_display, windows_build, tmp_path, error, arguments,
                                                   environment, expected, report):
    with from_console(wine, windows_build, x_display, tmp_path, arguments, environment) as game:
        box = game.wait_for_window(60)
        size = x_display.size(box)
        assert size != (FRAME, FRAME), "a game window appeared instead of the error box"
        status, _ = game.request_close(box)
        assert status == 0, f"could not close the message box (status {status})"
        status = game.wait_for_end(20, "the message box's close")
        assert status != 0, "the error ended the game with status 0"
        assert re.search(expected, console_text(game)), \
            f"the console did not show the {error}'s error; it shows: {console_text(game)}"
    report(f"the {error}'s error: on the console and in a {size[0]}x{size[1]} box titled Druvel, status {status}")
