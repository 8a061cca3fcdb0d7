"""Wine for the Windows game: a fresh prefix of its own, initialised before anything runs in it,
and the Windows programs started in it, the game through Game's launcher. Wine's own processes
(wineserver and its services) end with the prefix, which is then deleted."""

import shutil
import subprocess
import tempfile
from pathlib import Path, PureWindowsPath

from .game import Game, environment_for
from .waiting import Failure, need_program

# Mono and Gecko are left out (nothing here needs them, and Wine would ask to download them), and
# the menu builder is off: it would write the prefix's menu entries into $HOME.
DLL_OVERRIDES = "mscoree,mshtml=;winemenubuilder.exe=d"


class WinePrefix:
    """A fresh Wine prefix in a temporary folder (under `work_dir`, else $TMPDIR or /tmp), made
    with wineboot when the `with` starts and gone, with Wine's processes, when it ends."""

    def __init__(self, work_dir=None):
        self.work_dir = work_dir
        self.path = None

    @property
    def env(self):
        """What every Wine program here is given: the prefix, and Wine's own messages off."""
        return {"WINEPREFIX": str(self.path), "WINEDEBUG": "-all", "WINEDLLOVERRIDES": DLL_OVERRIDES}

    def __enter__(self):
        for program in ("wine", "wineboot", "wineserver"):
            need_program(program)
        self.path = Path(tempfile.mkdtemp(prefix="druvel-wine.", dir=self.work_dir))
        try:
            self.run(["wineboot", "--init"], timeout=300, what="wineboot --init")
            self.settle()
        except BaseException:
            self.remove()
            raise
        return self

    def __exit__(self, *exception):
        self.remove()

    def remove(self):
        try:
            subprocess.run(["wineserver", "-k"], env=environment_for(self.env), capture_output=True, timeout=30)
        except subprocess.TimeoutExpired:
            pass
        shutil.rmtree(self.path, ignore_errors=True)

    def run(self, command, timeout, what=None, cwd=None, environment=None, check=True):
        """Runs a command in the prefix (`wine program ...` or one of Wine's tools), bounded by
        `timeout` seconds; returns the finished process, its output as text. With `check` it fails
        unless the command ends with status 0."""
        what = what or " ".join(map(str, command))
        try:
            done = subprocess.run(list(map(str, command)), env=environment_for({**self.env, **(environment or {})}),
                                  cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                  errors="replace", timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"{what} did not end within {timeout} s") from None
        if check and done.returncode != 0:
            raise Failure(f"{what} ended with status {done.returncode}: {done.stdout}{done.stderr}")
        return done

    def settle(self, timeout=120):
        """Waits until every Wine process of the prefix has ended and the server has written the
        registry into the prefix."""
        self.run(["wineserver", "-w"], timeout=timeout, what="Wine's settling")

    def game(self, program, display, arguments=(), environment=None, **options):
        """The Windows program (a Unix path or a Windows one) as a Game under Wine in `display`.
        SDL picks its own Windows video driver: the display's SDL_VIDEODRIVER is for the Linux
        game."""
        return Game(program, display, arguments, launcher=("wine",),
                    environment={**self.env, "SDL_VIDEODRIVER": None, **(environment or {})}, **options)

    def windows_path(self, path):
        """The Windows path of a Unix one, as the programs in the prefix see it."""
        return self.run(["winepath", "-w", path], timeout=60).stdout.strip()

    def unix_path(self, path):
        """The Unix path of a path on the prefix's drive C:."""
        windows = PureWindowsPath(path)
        if windows.drive.upper() != "C:":
            raise ValueError(f"{path} is not on drive C:")
        return self.path.joinpath("drive_c", *windows.parts[1:])
