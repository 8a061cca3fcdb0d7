"""Closing ends the game, every time, also on a busy machine and whatever sound the player has: in
twenty tries, each with an X server of its own and with two spinning processes keeping both
processors busy, the game plays for three seconds with keys held down and must be gone within
half a second of the close request, with status 0. Five tries each with SDL's own choice and no
sound server (ALSA, no card), a PulseAudio server, PipeWire (with openbox, which closes the window
through its own close action, as a player's click does) and SDL's dummy driver. With a server,
the game's sound must have reached it. No thread of the game may run below its priority
(libraries lower their helper threads, and the end of the process would wait for them)."""

import contextlib

import pytest

from harness import Game, Openbox, Sound, load, x_server

TRIES_PER_ROW = 5


@pytest.mark.parametrize("sound_kind, window_manager", [
    ("none", False), ("pulseaudio", False), ("pipewire", True), ("dummy", False),
], ids=["none", "pulseaudio", "pipewire-openbox", "dummy"])
def test_close_while_playing(tools, tmp_path, sound_kind, window_manager):
    times = []
    with load(2):
        for attempt in range(1, TRIES_PER_ROW + 1):
            with contextlib.ExitStack() as stack:
                server = stack.enter_context(x_server(tmp_path))
                if window_manager:
                    stack.enter_context(Openbox(server))
                sound = stack.enter_context(Sound(sound_kind, tmp_path))
                game = stack.enter_context(Game(tools.need("game"), server, sound=sound, work_dir=tmp_path))
                window = game.wait_for_window()
                with server.playing(window):
                    game.expect_running(f"on its own ({sound_kind}, try {attempt})")
                    game.expect_threads_at_game_priority()
                    if sound.has_server:
                        assert sound.plays(), f"{sound_kind}, try {attempt}: the game's sound never reached the server"
                    times.append(game.close(window).process_ms)
    print(f"sound {sound_kind}{', window manager openbox' if window_manager else ''}: {TRIES_PER_ROW} of "
          f"{TRIES_PER_ROW} tries ended; milliseconds from request to exit: {' '.join(map(str, times))}")
