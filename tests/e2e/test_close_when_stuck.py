"""Closing ends the game while its main thread never comes back from presenting a frame: the
present probe replaces the swap with one that, after a second of play, waits forever inside the
probe, outside SDL, Xlib, xcb and the GL driver and holding none of their locks. The close request
must still end the game within half a second with status 0, however the game does it, three
times, each in an X server of its own. Not covered: a swap that hangs inside Xlib, xcb or the
driver while holding their locks."""

from pathlib import Path

import pytest

from harness import Failure, wait_until


def frames_before_stall(game, record):
    """Waits (up to 10 s) for the probe's record that the swap has stopped returning; returns how
    many frames were presented before it."""
    def written():
        if not game.has_ended():
            return record.exists() and record.read_text().strip()
        raise Failure(f"the game ended before its swap stalled: {game.stderr()}")

    word, frames = wait_until(written, 10, "the swap did not stall within 10 s (is the probe loaded?)").split()
    assert word == "stalled", f"the probe's stall record reads: {word} {frames}"
    return int(frames)


@pytest.mark.parametrize("attempt", [1, 2, 3])
def test_close_ends_a_stuck_game(x_display, start_game, tools, tmp_path, attempt):
    record = Path(tmp_path, "stalled")
    with start_game(x_display, environment={
            "SDL_AUDIODRIVER": "dummy", "LD_PRELOAD": tools.need("present_probe"),
            "PRESENT_PROBE_STALL_AFTER": "1", "PRESENT_PROBE_STALL_FILE": str(record)}) as game:
        window = game.wait_for_window()
        with x_display.playing(window):
            frames = frames_before_stall(game, record)
            game.expect_running("on its own")
            closed = game.close(window)
        print(f"try {attempt}: stuck after {frames} frames, ended {closed.process_ms} ms after the close request")
