"""The terminal's signals: SIGTERM and SIGINT end the running game with status 0 within half a
second, but a game started with SIGINT ignored (as a script's background job is, or a program
under nohup) keeps ignoring it and plays on."""

import signal
import time
from pathlib import Path

import pytest


@pytest.mark.parametrize("number", [signal.SIGTERM, signal.SIGINT], ids=["SIGTERM", "SIGINT"])
def test_signal_ends_the_game(x_display, start_game, number):
    with start_game(x_display) as game:
        game.wait_for_window()
        game.signal(number)
        game.ends_with_success(number.name)


def test_ignored_sigint_stays_ignored(x_display, start_game):
    with start_game(x_display, sigint_ignored=True) as game:
        game.wait_for_window()
        ignored = int(next(line.split()[1] for line in Path(f"/proc/{game.pid}/status").read_text().splitlines()
                           if line.startswith("SigIgn:")), 16)
        assert ignored & 1 << (signal.SIGINT - 1), "the game was expected to start with SIGINT ignored"
        game.signal(signal.SIGINT)
        time.sleep(0.5)
        game.expect_running("on a SIGINT it was started with ignored")
        game.signal(signal.SIGTERM)
        game.ends_with_success("SIGTERM")
