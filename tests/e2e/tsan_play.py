"""The real game built with ThreadSanitizer: a few seconds of play in Xvfb with keys, clicks on the
speaker and sound through SDL's disk driver, then a close request. The game must end with status
0 and ThreadSanitizer must have reported nothing (TSAN_OPTIONS comes from the test preset, with
the suppressions of races wholly inside libraries). Registered for the tsan preset only."""

import time
from pathlib import Path

from harness.pictures import speaker_point


def test_play_under_thread_sanitizer(x_display, start_game, tmp_path):
    audio = Path(tmp_path, "audio.raw")
    with start_game(x_display, environment={"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": str(audio)}) as game:
        window = game.wait_for_window()
        speaker = speaker_point(x_display.origin(window))
        with x_display.playing(window):
            pass
        for _ in range(3):
            x_display.click(*speaker)
            time.sleep(0.5)
        with x_display.hold("d"):
            x_display.tap("space")
            time.sleep(1)
        game.expect_running()
        status, _ = game.request_close(window, patience=10)
        assert status == 0, f"the game did not end after the close request: {game.stderr()}"
        assert game.wait_for_end() == 0, f"exit status {game.status}: {game.stderr()}"
        assert "ThreadSanitizer" not in game.stderr(), f"ThreadSanitizer reported: {game.stderr()}"
        assert audio.stat().st_size > 0, "no sound reached the disk driver"
        print(f"no reports, {audio.stat().st_size} bytes of sound")
