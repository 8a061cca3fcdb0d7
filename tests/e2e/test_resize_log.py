"""With DRUVEL_LOG=info a size change of the window (here forced through the X server) writes one
info record "Resize to WxH" with the target druvel::platform::native, and the game runs on. The
context is OpenGL ES (no record of the desktop OpenGL fallback)."""

import re
import time

from harness import wait_until


def test_resize_is_logged(x_display, start_game):
    with start_game(x_display, environment={"DRUVEL_LOG": "info", "SDL_AUDIODRIVER": "dummy"}) as game:
        window = game.wait_for_window()
        time.sleep(0.5)
        x_display.run("xdotool", "windowsize", str(window), "500", "400")
        wait_until(lambda: "Resize to" in game.stderr(), 5, lambda: f"no resize record: {game.stderr()}")
        assert re.search(r"info druvel::platform::native\] Resize to 500x400$", game.stderr(), re.M), game.stderr()
        game.expect_running("after the resize")
        # Mesa gives OpenGL ES 2.0 here: the desktop OpenGL fallback must not have been taken.
        assert "No OpenGL ES 2.0 context" not in game.stderr()
        game.close_untimed(window)
