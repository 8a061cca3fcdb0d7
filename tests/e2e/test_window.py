"""The real game in a real X server: a 675 x 675 window titled "Druvel" that cannot be resized and
carries the game's 64 x 64 icon appears, its class is the application id, a close request (what
a window manager's close button sends) ends the process with status 0, and a normal run writes
nothing to standard error."""

import time

from PIL import Image

from harness.tools import SOURCE_DIR

ICON_PNG = SOURCE_DIR / "assets" / "icons" / "druvel-64.png"


def window_icon(display, window):
    """The numbers of the window's _NET_WM_ICON: width, height, then one ARGB value a pixel, rows
    top first. Empty when the window has no icon."""
    printed = display.run("xprop", "-id", str(window), "-notype", "-f", "_NET_WM_ICON", "32c", "=$0+\n",
                          "_NET_WM_ICON", check=False)
    for line in printed.splitlines():
        if line.startswith("_NET_WM_ICON="):
            return [int(number) for number in line.removeprefix("_NET_WM_ICON=").replace(" ", "").split(",")]
    return []


def png_icon(path):
    """The same numbers for a PNG."""
    picture = Image.open(path).convert("RGBA")
    return [picture.width, picture.height] + [
        alpha << 24 | red << 16 | green << 8 | blue for red, green, blue, alpha in picture.getdata()]


def test_window_appears_and_closes(x_display, start_game, tools):
    with start_game(x_display, environment={"DRUVEL_LOG": None, "SDL_AUDIODRIVER": "dummy"}) as game:
        window = game.wait_for_window()
        assert x_display.size(window) == (675, 675)
        assert x_display.run("xdotool", "getwindowname", str(window)).strip() == "Druvel"
        # Not resizable: the window tells the window manager that its smallest and largest sizes
        # are both 675 x 675.
        hints = x_display.run("xprop", "-id", str(window), "WM_NORMAL_HINTS")
        assert "program specified minimum size: 675 by 675" in hints
        assert "program specified maximum size: 675 by 675" in hints
        # The icon is the built-in 64 x 64 drawing, every pixel of it.
        icon = window_icon(x_display, window)
        assert icon[:2] == [64, 64], f"the icon is {icon[:2]}, not 64 x 64"
        assert icon == png_icon(ICON_PNG), "the icon's pixels are not those of assets/icons/druvel-64.png"
        # The class is the application id, which names the desktop entry (SDL's default would be
        # the program's file name).
        app_id = tools.need("app_id")
        assert x_display.run("xprop", "-id", str(window), "WM_CLASS").strip() == \
            f'WM_CLASS(STRING) = "{app_id}", "{app_id}"'
        # A few frames are drawn before the window is asked to close.
        time.sleep(1)
        game.expect_running()
        game.close_untimed(window)
        game.expect_quiet()
