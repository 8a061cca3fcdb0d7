"""sway, the tiling Wayland compositor, as Debian sets it up: its default configuration
(/etc/sway/config, with its bar and the wallpaper of sway-backgrounds), but headless, on one
virtual output that pixman draws. A player's seat has a keyboard and a mouse before the game
starts, and a Wayland client only hears from devices that the seat had when it made its own
keyboard and pointer objects, so a virtual keyboard (wtype, sleeping) and a virtual pointer (the
wayland_pointer tool) are plugged in for as long as sway runs. Keys are typed with wtype and
clicks made with wayland_pointer, each through a short-lived device of its own."""

import contextlib
import io
import json
import os
import subprocess
import tempfile
import shutil
import time
from pathlib import Path

from PIL import Image, ImageDraw

from .waiting import Failure, need_program, run_tool, tail, wait_until

NOBODY = 65534
# sway draws the pointer into the output, so screenshots show it: parked in the screen's
# top-left corner, over the bar or fullscreen's black border. A whole-screen screenshot leaves
# out that corner, this many pixels square (see hide_pointer_corner).
POINTER_CORNER = 48


class Sway:
    """A headless sway with an output of `screen` pixels, started by `with`. The game runs as a
    native Wayland client (SDL held to its Wayland driver); `xwayland()` gives the same windows
    with the game as an X11 client of sway's Xwayland. sway refuses to run as root: as root it
    runs as nobody, in a runtime folder of its own that root reaches too."""

    video_driver = "wayland"
    close_tool = "sway_close_request"
    close_options = []

    def __init__(self, work_dir, wayland_pointer, screen=(1920, 1080)):
        self.work_dir = Path(work_dir)
        self.wayland_pointer = wayland_pointer
        self.screen = screen
        self.runtime_dir = ""
        self.socket = ""
        self.wayland_display = ""
        self.process = None
        self.seat_devices = []
        self.log = self.work_dir / "sway.log"

    @property
    def tool_env(self):
        environment = {**os.environ, "XDG_RUNTIME_DIR": self.runtime_dir, "SWAYSOCK": self.socket,
                       "WAYLAND_DISPLAY": self.wayland_display}
        environment.pop("DISPLAY", None)
        return environment

    def game_env(self):
        """The game as a native Wayland client. The compositor's socket is named by its full path,
        so that a sound server's own runtime folder can stand beside it."""
        return {"XDG_RUNTIME_DIR": self.runtime_dir, "WAYLAND_DISPLAY": f"{self.runtime_dir}/{self.wayland_display}",
                "DISPLAY": None, "SDL_VIDEODRIVER": "wayland"}

    def run(self, *command, check=True):
        """Runs a client of this sway (swaymsg, wtype, grim...); returns its standard output."""
        return run_tool(command, self.tool_env, check)

    def message(self, kind):
        return json.loads(self.run("swaymsg", "-r", "-t", kind))

    def command(self, text):
        self.run("swaymsg", text)

    def __enter__(self):
        need_program("sway")
        self.runtime_dir = tempfile.mkdtemp(prefix="druvel-sway.")
        run_as = []
        if os.getuid() == 0:
            os.chown(self.runtime_dir, NOBODY, NOBODY)
            run_as = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"]
        environment = {"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": self.runtime_dir,
                       "XDG_RUNTIME_DIR": self.runtime_dir, "WLR_BACKENDS": "headless",
                       "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1"}
        with open(self.log, "w") as log:
            self.process = subprocess.Popen([*run_as, "sway", "-c", "/etc/sway/config"], env=environment,
                                            stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
        try:
            self.start_seat()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def start_seat(self):
        def answers():
            if self.process.poll() is not None:
                raise Failure(f"sway ended at start: {tail(self.log, 20)}")
            sockets = list(Path(self.runtime_dir).glob("sway-ipc.*.sock"))
            displays = sorted(path.name for path in Path(self.runtime_dir).glob("wayland-*") if path.is_socket())
            if not sockets or not displays:
                return False
            self.socket, self.wayland_display = str(sockets[0]), displays[0]
            return subprocess.run(["swaymsg", "-t", "get_outputs"], env=self.tool_env,
                                  capture_output=True).returncode == 0

        wait_until(answers, 10, lambda: f"sway did not answer within 10 s: {tail(self.log, 20)}")
        width, height = self.screen
        self.command(f"output * mode {width}x{height}")
        wait_until(lambda: self.output_size() == self.screen, 5,
                   lambda: f"sway's output did not become {width}x{height}")
        self.seat_devices = [subprocess.Popen(["wtype", "-s", "3600000"], env=self.tool_env),
                             subprocess.Popen([self.wayland_pointer, "hold"], env=self.tool_env)]
        wait_until(lambda: self.message("get_seats")[0]["capabilities"] == 3, 5,
                   "sway's seat has no keyboard and pointer")

    def __exit__(self, *exception):
        for device in self.seat_devices:
            device.kill()
            device.wait()
        self.seat_devices = []
        if self.process is not None:
            self.process.terminate()
            self.process.wait()
            self.process = None
        shutil.rmtree(self.runtime_dir, ignore_errors=True)

    def output_size(self):
        rect = self.message("get_outputs")[0]["rect"]
        return rect["width"], rect["height"]

    def screen_size(self):
        return self.output_size()

    def nodes(self):
        """Every node of sway's tree."""
        pending = [self.message("get_tree")]
        while pending:
            node = pending.pop()
            yield node
            pending.extend(node.get("nodes", []) + node.get("floating_nodes", []))

    def node(self, window):
        found = next((node for node in self.nodes() if node.get("id") == window), None)
        if found is None:
            raise Failure(f"sway has no window {window}")
        return found

    def find_window(self, pid):
        """The container of the game's process once it shows a window, or None."""
        node = next((node for node in self.nodes() if node.get("pid") == pid and node.get("visible")), None)
        return node["id"] if node else None

    def list_windows(self):
        keys = ("id", "pid", "name", "app_id", "shell", "rect")
        return "\n".join(json.dumps({key: node.get(key) for key in keys})
                         for node in self.nodes() if node.get("pid"))

    def wait_for_node(self, window, condition, what, game=None):
        """Waits (up to 10 s) until condition(node) holds for the window's node."""
        def holds():
            if game is not None:
                game.expect_running()
            return condition(self.node(window))

        wait_until(holds, 10, lambda: f"the window never became {what}: {json.dumps(self.node(window))}")

    def geometry(self, window):
        node = self.node(window)
        return (node["window_rect"]["width"], node["window_rect"]["height"],
                node["rect"]["x"] + node["window_rect"]["x"], node["rect"]["y"] + node["window_rect"]["y"])

    def origin(self, window):
        return self.geometry(window)[2:]

    def size(self, window):
        return self.geometry(window)[:2]

    def focus(self, window):
        self.command(f"[con_id={window}] focus")

    def screenshot(self, area):
        width, height, left, top = area
        shot = subprocess.run(["grim", "-t", "ppm", "-g", f"{left},{top} {width}x{height}", "-"],
                              env=self.tool_env, capture_output=True, timeout=60)
        if shot.returncode != 0:
            raise Failure(f"grim could not take a screenshot: {shot.stderr.decode(errors='replace')}")
        return Image.open(io.BytesIO(shot.stdout)).convert("RGB")

    def pixel(self, point):
        """The colour (r, g, b) of the screen pixel at `point`."""
        return self.screenshot((1, 1, *point)).getpixel((0, 0))

    def whole_screen(self):
        """The whole screen, with the pointer's corner painted black."""
        width, height = self.screen_size()
        picture = self.screenshot((width, height, 0, 0))
        ImageDraw.Draw(picture).rectangle((0, 0, POINTER_CORNER - 1, POINTER_CORNER - 1), fill="black")
        return picture

    @contextlib.contextmanager
    def hold(self, key):
        """Holds the key down inside the `with` (for at most 20 s): a keyboard of its own that
        goes away at the end, with the key still down."""
        typing = subprocess.Popen(["wtype", "-P", key, "-s", "20000", "-p", key], env=self.tool_env)
        try:
            yield
        finally:
            typing.kill()
            typing.wait()

    def tap(self, keys):
        """A key, or a combination such as alt+Return (modifiers first)."""
        *modifiers, key = keys.split("+")
        command = ["wtype"]
        for modifier in modifiers:
            command += ["-M", modifier]
        command += ["-k", key]
        for modifier in reversed(modifiers):
            command += ["-m", modifier]
        self.run(*command)

    def pointer(self, action, x, y):
        width, height = self.output_size()
        self.run(self.wayland_pointer, action, str(x), str(y), str(width), str(height))

    def click(self, x, y):
        self.pointer("click", x, y)

    def move(self, x, y):
        self.pointer("move", x, y)

    def park_pointer(self):
        self.move(0, 0)

    @contextlib.contextmanager
    def playing(self, window):
        """Plays for about three seconds with keys held down: runs right with a jump, then runs
        left. One wtype types it all, and lets go of A half a second after the `with` begins."""
        self.focus(window)
        typing = subprocess.Popen(["wtype", "-P", "d", "-s", "1000", "-k", "w", "-s", "500", "-p", "d",
                                   "-P", "a", "-s", "2000", "-p", "a"], env=self.tool_env)
        time.sleep(3)
        try:
            yield
        finally:
            try:
                typing.wait(timeout=10)
            except subprocess.TimeoutExpired:
                typing.kill()
                typing.wait()

    def xwayland(self):
        """The same windows, with the game as an X11 client of sway's Xwayland: the display whose
        lock file holds sway's process id. Xwayland lets in only the user sway runs as; when that
        is nobody (as root), root is let in too, as a player's own programs are."""
        display = ""
        for lock in Path("/tmp").glob(".X*-lock"):
            with contextlib.suppress(OSError):
                if lock.read_text().strip(" \0\n") == str(self.process.pid):
                    display = ":" + lock.name[len(".X"):-len("-lock")]
        if not display:
            raise Failure("sway offers no Xwayland display")
        if os.getuid() == 0:
            allowed = subprocess.run(["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups",
                                      "xhost", "+si:localuser:root"], env={**self.tool_env, "DISPLAY": display},
                                     capture_output=True, text=True, timeout=60)
            if allowed.returncode != 0:
                raise Failure(f"Xwayland on {display} does not answer: {allowed.stderr}")
        return Xwayland(self, display)


class Xwayland:
    """sway's windows, with the game as an X11 client of sway's Xwayland (the way SDL picks when
    both are there): everything but the game's connection is sway's."""

    video_driver = "x11"

    def __init__(self, sway, display):
        self.sway = sway
        self.display = display

    def game_env(self):
        return {**self.sway.game_env(), "DISPLAY": self.display, "SDL_VIDEODRIVER": "x11"}

    def __getattr__(self, name):
        return getattr(self.sway, name)
