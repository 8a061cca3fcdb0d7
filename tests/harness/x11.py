"""X servers for the game: Xvfb, or the real Xorg with its dummy video driver, each on a free
display number of its own, and openbox as the window manager on one. The X11 windows are found,
read and screenshot with xdotool, xwininfo and ImageMagick's import, and driven with xdotool's
real input (XTEST)."""

import contextlib
import ctypes
import ctypes.util
import functools
import io
import os
import subprocess
import time
from pathlib import Path

from PIL import Image

from .waiting import Failure, need_program, run_tool, tail, wait_until

WINDOW_TITLE = "Druvel"

# Xorg with one dummy screen of 1024 x 768 at 24 bits.
XORG_DUMMY_CONFIG = Path(__file__).with_name("xorg_dummy.conf")


# XGetImage's plane mask (every plane) and format (one pixel value a pixel).
ALL_PLANES = ctypes.c_ulong(-1).value
Z_PIXMAP = 2


@functools.cache
def xlib_functions():
    """Xlib's functions that read a pixel, through ctypes."""
    xlib = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XGetImage.restype = ctypes.c_void_p
    xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                               ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    xlib.XGetPixel.restype = ctypes.c_ulong
    xlib.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
    xlib.XDestroyImage.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return xlib


def read_pixel(display, point):
    """The colour (r, g, b) of the screen pixel at `point` on the X display, read with Xlib's
    XGetImage: a few milliseconds, where ImageMagick's import takes the whole screen first, which
    a busy machine stretches to half a second and more (a key held until a pixel changes is held
    that much longer)."""
    xlib = xlib_functions()
    connection = xlib.XOpenDisplay(display.encode())
    if not connection:
        raise Failure(f"could not connect to the X display {display}")
    try:
        image = xlib.XGetImage(connection, xlib.XDefaultRootWindow(connection), point[0], point[1], 1, 1,
                               ALL_PLANES, Z_PIXMAP)
        if not image:
            raise Failure(f"could not read the pixel at {point} of the X display {display}")
        value = xlib.XGetPixel(image, 0, 0)
        xlib.XDestroyImage(image)
    finally:
        xlib.XCloseDisplay(connection)
    # The 24-bit TrueColor visual of the harness's X servers: 8 bits each of red, green, blue.
    return ((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF)


class XWindows:
    """The X11 windows of one X display (`self.display`, as ":N"), with real input."""

    video_driver = "x11"
    close_tool = "x11_close_request"

    def __init__(self):
        self.display = ""
        # The close tool's options: openbox makes it ask the window manager to close the window.
        self.close_options = []

    @property
    def tool_env(self):
        return {**os.environ, "DISPLAY": self.display}

    def game_env(self):
        """What the game is given to show its window here: SDL is held to its X11 driver, so that
        a failed connection is an error, not a quiet fallback to a driver without a window."""
        return {"DISPLAY": self.display, "SDL_VIDEODRIVER": "x11"}

    def run(self, *command, check=True):
        """Runs an X client on this display; returns its standard output."""
        return run_tool(command, self.tool_env, check)

    def find_window(self, pid):
        """The game's window once mapped (the visible one titled Druvel), or None."""
        found = self.run("xdotool", "search", "--onlyvisible", "--name", f"^{WINDOW_TITLE}$", check=False)
        return int(found.split()[0]) if found.split() else None

    def list_windows(self):
        return "\n".join(self.run("xwininfo", "-root", "-tree", check=False).splitlines()[:20])

    def geometry(self, window):
        """The window's client area as (width, height, left, top) on the screen; "root" for the
        whole screen."""
        info = self.run("xwininfo", "-root") if window == "root" else self.run("xwininfo", "-id", str(window))
        fields = {}
        for line in info.splitlines():
            name, _, value = line.strip().partition(":")
            fields[name] = value.strip()
        return (int(fields["Width"]), int(fields["Height"]),
                int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]))

    def origin(self, window):
        return self.geometry(window)[2:]

    def size(self, window):
        return self.geometry(window)[:2]

    def focus(self, window):
        """Gives the window the keyboard focus, so that real key presses reach it."""
        if subprocess.run(["xdotool", "windowfocus", "--sync", str(window)], env=self.tool_env,
                          capture_output=True, timeout=30).returncode != 0:
            self.run("xdotool", "windowfocus", str(window))

    def screenshot(self, area):
        """The screen's area (width, height, left, top) as a picture."""
        width, height, left, top = area
        shot = subprocess.run(["import", "-window", "root", "-crop", f"{width}x{height}+{left}+{top}",
                               "+repage", "png:-"], env=self.tool_env, capture_output=True, timeout=60)
        if shot.returncode != 0:
            raise Failure(f"import could not take a screenshot: {shot.stderr.decode(errors='replace')}")
        return Image.open(io.BytesIO(shot.stdout)).convert("RGB")

    def pixel(self, point):
        """The colour (r, g, b) of the screen pixel at `point`."""
        return read_pixel(self.display, point)

    def whole_screen(self):
        width, height = self.screen_size()
        return self.screenshot((width, height, 0, 0))

    def screen_size(self):
        return self.geometry("root")[:2]

    def root_window(self):
        return int(self.run("xwininfo", "-root").split("Window id:")[1].split()[0], 16)

    @contextlib.contextmanager
    def hold(self, key):
        """Holds the key down inside the `with`."""
        self.run("xdotool", "keydown", key)
        try:
            yield
        finally:
            self.run("xdotool", "keyup", key, check=False)

    def tap(self, keys):
        """Presses and lets go of a key, or of a combination such as alt+Return."""
        self.run("xdotool", "key", keys)

    def click(self, x=None, y=None):
        """A click of the left button at the screen point (x, y), or where the pointer is."""
        if x is None:
            self.run("xdotool", "click", "1")
        else:
            self.run("xdotool", "mousemove", str(x), str(y), "click", "1")

    def move(self, x, y):
        self.run("xdotool", "mousemove", str(x), str(y))

    @contextlib.contextmanager
    def playing(self, window):
        """Plays for about three seconds with keys held down: runs right with a jump, then runs
        left, and still holds A inside the `with`, which lets go of it."""
        self.focus(window)
        self.run("xdotool", "keydown", "d")
        time.sleep(1)
        self.run("xdotool", "key", "w")
        time.sleep(0.5)
        self.run("xdotool", "keyup", "d", "keydown", "a")
        time.sleep(1.5)
        try:
            yield
        finally:
            self.run("xdotool", "keyup", "a", check=False)


class XServer(XWindows):
    """An X server on the first free display number from $E2E_FIRST_DISPLAY to $E2E_LAST_DISPLAY
    (90 to 140 when unset), started by `with` and stopped at its end."""

    name = "X server"

    def __init__(self, work_dir):
        super().__init__()
        self.work_dir = Path(work_dir)
        self.process = None
        self.log = self.work_dir / "x-server.log"

    def command(self, number):
        raise NotImplementedError

    def __enter__(self):
        first = int(os.environ.get("E2E_FIRST_DISPLAY", "90"))
        last = int(os.environ.get("E2E_LAST_DISPLAY", "140"))
        for number in range(first, last + 1):
            if Path(f"/tmp/.X11-unix/X{number}").exists() or Path(f"/tmp/.X{number}-lock").exists():
                continue
            with open(self.log, "w") as log:
                self.process = subprocess.Popen(self.command(number), stdin=subprocess.DEVNULL,
                                                stdout=log, stderr=subprocess.STDOUT)
            self.display = f":{number}"
            if self.answers():
                return self
            self.stop()
        raise Failure(f"could not start {self.name}: {tail(self.log)}")

    def answers(self):
        """Whether our server is the one answering: another one still shutting down on that
        number would make ours end at once."""
        for _ in range(50):
            if self.process.poll() is not None:
                return False
            if subprocess.run(["xdpyinfo"], env=self.tool_env, capture_output=True).returncode == 0:
                time.sleep(0.2)
                return self.process.poll() is None
            time.sleep(0.1)
        return False

    def stop(self):
        if self.process is not None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
            self.process = None

    def __exit__(self, *exception):
        self.stop()


class Xvfb(XServer):
    """Xvfb with one screen of `screen` pixels (1280 x 1024 by default)."""

    name = "Xvfb"

    def __init__(self, work_dir, screen=(1280, 1024)):
        super().__init__(work_dir)
        self.screen = screen

    def command(self, number):
        # -noreset: by default the server resets when its last client leaves (here xdpyinfo), and
        # a game connecting during that reset is refused.
        width, height = self.screen
        return ["Xvfb", f":{number}", "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp", "-noreset"]


class Xorg(XServer):
    """The real Xorg server with its dummy video driver, whose one screen is 1024 x 768 (needs
    root and the packages xserver-xorg-core and xserver-xorg-video-dummy)."""

    name = "Xorg"

    def command(self, number):
        return ["Xorg", f":{number}", "-config", str(XORG_DUMMY_CONFIG), "-nolisten", "tcp", "-noreset",
                "-logfile", str(self.work_dir / "xorg.log")]


def x_server(work_dir, screen=None):
    """The X server the run asks for: Xvfb, or with E2E_X_SERVER=xorg Xorg with its dummy driver,
    which has no other screen than 1024 x 768."""
    if os.environ.get("E2E_X_SERVER", "xvfb") == "xorg":
        if screen is not None:
            raise Failure(f"a screen of {screen[0]}x{screen[1]} needs Xvfb: the Xorg dummy screen is 1024x768")
        return Xorg(work_dir)
    return Xvfb(work_dir) if screen is None else Xvfb(work_dir, screen)


class Openbox:
    """openbox, a window manager as a desktop has one, on an X server: it frames the game's
    window, and its own close action (the title bar's close button, Alt+F4) sends the close
    request, as a player's click does; the close tool then goes through it."""

    def __init__(self, server):
        self.server = server
        self.process = None
        self.log = server.work_dir / "openbox.log"

    def __enter__(self):
        need_program("openbox")
        with open(self.log, "w") as log:
            self.process = subprocess.Popen(
                ["openbox", "--sm-disable", "--config-file", "/etc/xdg/openbox/rc.xml"],
                env=self.server.tool_env, stdout=log, stderr=subprocess.STDOUT)

        def took_the_screen():
            if self.process.poll() is not None:
                raise Failure(f"openbox ended at start: {tail(self.log, 20)}")
            return "window id" in self.server.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False)

        wait_until(took_the_screen, 10, lambda: f"openbox did not take the screen within 10 s: {tail(self.log, 20)}")
        self.server.close_options = ["--window-manager"]
        return self

    def __exit__(self, *exception):
        self.server.close_options = []
        self.process.terminate()
        self.process.wait()
