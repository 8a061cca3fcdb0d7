"""A game controller for the game, as the kernel shows a plugged-in one: an evdev device that SDL's
Linux joystick driver finds in /dev/input, opens and reads, served through FUSE by the tool of
DRUVEL_EVDEV_GAMEPAD (machines such as containers have no /dev/uinput).

The game runs in a mount namespace of its own whose /dev/input is a folder of the controller's:
plugging in links eventN there to the served file, which SDL sees at start or, watching the folder
with inotify as it does where it does not use udev, while the game runs; and no real device of the
machine, nor another game on it, shares the controller. /dev/input is made, empty, on a machine
without one, since only an existing folder can be mounted over."""

import os
import subprocess
from pathlib import Path

from .tools import Tools
from .holding import held
from .waiting import Failure

INPUT_DEVICES = Path("/dev/input")
STICK_RIGHT = 32767  # the far right of the left stick's horizontal axis
NAME = "Virtual Gamepad"  # the device's name, as SDL and the game's log give it


class Controller:
    """One Xbox-style controller (buttons south, east, north, west, tl, tr, select, start, mode,
    thumbl, thumbr; axes x, y, rx, ry, z, rz, and the d-pad as hat0x, hat0y), served until the end
    of the `with` and plugged in with `plug_in`. Start the game with `launcher` so that it sees
    this controller's /dev/input."""

    def __init__(self, work_dir):
        self.folder = Path(work_dir) / "input"
        self.device = Path(work_dir) / "gamepad"
        self.node = self.folder / "event0"
        self.server = None

    def __enter__(self):
        tool = Tools.from_environment().need("evdev_gamepad")
        if os.geteuid() != 0:
            raise Failure("a controller needs root: it mounts its device through FUSE and gives the game "
                          "a mount namespace of its own")
        INPUT_DEVICES.mkdir(exist_ok=True)
        self.folder.mkdir()
        self.device.touch()
        self.server = subprocess.Popen([tool, str(self.device)], stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if self.server.stdout.readline().strip() != "ready":
            self.server.wait(timeout=10)
            raise Failure(f"the controller could not be served: {self.server.stderr.read()}")
        return self

    def __exit__(self, *exception):
        self.server.stdin.close()
        try:
            self.server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.server.kill()
            self.server.wait()

    @property
    def launcher(self):
        """The game's launcher: a mount namespace whose /dev/input is this controller's folder
        (unshare makes the namespace's mounts private, and execs, so the game keeps its pid)."""
        return ["unshare", "--mount", "--", "sh", "-c", 'mount --bind "$0" /dev/input && exec "$@"',
                str(self.folder)]

    def plug_in(self):
        self.node.symlink_to(self.device)

    def send(self, command):
        self.server.stdin.write(command + "\n")
        self.server.stdin.flush()
        answer = self.server.stdout.readline().strip()
        if answer != "ok":
            raise Failure(f"the controller refused '{command}': {answer or self.server.stderr.read()}")

    def press(self, button):
        self.send(f"press {button}")

    def release(self, button):
        self.send(f"release {button}")

    def move(self, axis, value):
        self.send(f"axis {axis} {value}")

    def hold(self, button):
        """Holds the button down inside the `with`."""
        return held(lambda: self.press(button), lambda: self.release(button))

    def lean(self, axis, value):
        """Holds the axis (a stick, a trigger or the d-pad's hat) at `value` inside the `with`,
        and lets it back to rest at 0 at its end."""
        return held(lambda: self.move(axis, value), lambda: self.move(axis, 0))
