#!/usr/bin/python3
"""Proves the Windows installer under Wine, in a fresh Wine prefix and an X server of its own:
- setup.exe /S puts druvel.exe and uninstall.exe into C:\\Program Files\\Druvel, the all-users
  Start-menu shortcut Druvel.lnk to the game, and the game's entry in Add or Remove Programs with
  its values; installing a second time, over the first, gives the same;
- the installed druvel.exe passes check_exe.sh for the installer's version, the installer and
  the uninstaller carry the game's icon, and the installed game shows the Blue room pixel for
  pixel as the Linux game does, and ends with status 0 on a close request;
- the uninstaller, run as its QuietUninstallString says, leaves the prefix's files and registry
  as they were before the install, but for the changes named and explained in EXPLAINED below.
Prints the time each step took; every wait is bounded.

  packaging/windows/prove_installer.py <setup.exe> <x11_close_request> <Linux druvel>

Needs 64-bit Wine, Xvfb, xdotool, x11-utils, ImageMagick, Pillow and what check_exe.sh needs; as
root it installs what is missing with apt-get, otherwise it prints the command and stops. Wine's
menu builder is turned off: it would copy the Start-menu shortcut into the Linux desktop's menus in
$HOME, outside the prefix."""

import contextlib
import math
import os
import re
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
SOURCE_DIR = HERE.parents[1]
PACKAGES = ["wine", "wine64", "xvfb", "xauth", "xdotool", "x11-utils", "imagemagick", "python3-pil",
            "binutils-mingw-w64-x86-64", "libxml2-utils"]
WINDRES = "x86_64-w64-mingw32-windres"

UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Druvel"
INSTALL_DIR = r"C:\Program Files\Druvel"
SHORTCUT = r"C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Druvel.lnk"

# Differences between the snapshots before the install and after the uninstall that are no fault:
# - the display adapter's DriverDateData: Wine's X11 driver registers the display again in every
#   session that shows a window, dated with that session's start;
# - the uninstaller's copy of itself: a program cannot delete its own file while it runs, so the
#   uninstaller runs from a copy in the user's temporary folder (~nsuN.tmp\Un.exe) and asks
#   Windows to delete that copy and its folder at the next restart (PendingFileRenameOperations),
#   on Windows as under Wine. Only a pending deletion of such copies, and nothing else, passes.
# Each entry: whether it may be added, removed or both, and the line as the snapshot writes it.
UNINSTALLER_COPY = re.compile(r"[df] drive_c/users/[^/]+/Temp/~nsu[0-9A-Za-z]*\.tmp(/Un[_A-Za-z]*\.exe)?")
DRIVER_DATE = re.compile(r"system \[System\\\\CurrentControlSet\\\\Control\\\\Class\\\\"
                         r"\{4D36E968-E325-11CE-BFC1-08002BE10318\}\\\\[0-9]+\] \"DriverDateData\"=hex:[0-9a-f,]+")
PENDING_RENAMES = re.compile(r"system \[System\\\\CurrentControlSet\\\\Control\\\\Session Manager\] "
                             r"\"PendingFileRenameOperations\"=str\(7\):\"(.*)\"")
PENDING_COPY = re.compile(r"\\\\\?\?\\\\C:\\\\users\\\\[^\\]+\\\\Temp\\\\~nsu[0-9A-Za-z]*\.tmp"
                          r"(\\\\Un[_A-Za-z]*\.exe)?")


class ProofFailure(AssertionError):
    """What the proof found wrong; the harness's own failures are AssertionErrors too."""


def fail(message):
    raise ProofFailure(message)


def install_missing(packages):
    """Installs the missing packages as scripts/lib/packages.sh does (or says how, and stops)."""
    done = subprocess.run(["bash", "-c", 'source "$0" && install_missing "$@"',
                           SOURCE_DIR / "scripts/lib/packages.sh", "The installer's proof", *packages])
    if done.returncode != 0:
        sys.exit(done.returncode)


def windres_rc(executable):
    """The executable's resources as windres writes them in the resource script language."""
    return subprocess.run([WINDRES, "-i", executable, "-O", "rc"], capture_output=True, text=True,
                          errors="replace", check=True).stdout


def product_version(executable):
    found = re.search(r'^ *VALUE "ProductVersion", "(.*)"$', windres_rc(executable), re.MULTILINE)
    return found[1] if found else ""


def icon_pictures(executable):
    """The pictures of the executable's first icon group, as "width:bytes" (width 0 is 256)."""
    group = windres_rc(executable).split(" 14 /* RT_GROUP_ICON */", 1)[-1].split("\nEND", 1)[0]
    return " ".join(f"{int(width, 8)}:{int(size, 16)}" for width, size in re.findall(
        r'^ *"\\([0-7]*)\\[0-7]*\\000\\000", 1, 32, 0x([0-9a-f]*)L', group, re.MULTILINE))


def snapshot(prefix):
    """The prefix's state as a set of lines: type and path of everything on drive C: (the user
    folders included), and every key and value of the machine, user and default user registries,
    one a line after its hive and key, without Wine's save times."""
    lines = set()
    for folder, folders, files in os.walk(prefix.path / "drive_c"):
        lines.add(f"d {Path(folder).relative_to(prefix.path)}")
        for name in files + [name for name in folders if (Path(folder) / name).is_symlink()]:
            path = Path(folder) / name
            lines.add(f"{'l' if path.is_symlink() else 'f'} {path.relative_to(prefix.path)}")
    for hive in ("system", "user", "userdef"):
        key = ""
        entries = iter((prefix.path / f"{hive}.reg").read_text(errors="replace").splitlines())
        for line in entries:
            if line.startswith("["):
                key = re.sub(r"\] [0-9]+$", "]", line)
                lines.add(f"{hive} {key}")
            elif line and not line.startswith(("#", ";;", "WINE REGISTRY")):
                while line.endswith("\\"):
                    line = line[:-1] + next(entries, "").lstrip(" ")
                lines.add(f"{hive} {key} {line}")
    return lines


def explained(sign, line):
    if sign == ">" and UNINSTALLER_COPY.fullmatch(line):
        return True
    if DRIVER_DATE.fullmatch(line):
        return True
    renames = PENDING_RENAMES.fullmatch(line)
    return bool(sign == ">" and renames and all(
        not path or PENDING_COPY.fullmatch(path) for path in renames[1].split("\\0")))


def unexplained_changes(before, after):
    """The differences between two snapshots ("<" before only, ">" after only) less those that
    EXPLAINED names."""
    changes = [("<", line) for line in sorted(before - after)] + [(">", line) for line in sorted(after - before)]
    return [f"{sign} {line}" for sign, line in changes if not explained(sign, line)]


class Proof:
    def __init__(self, setup, linux_game, prefix, display, work_dir):
        self.setup = setup
        self.linux_game = linux_game
        self.wine = prefix
        self.display = display
        self.work_dir = work_dir
        self.version = product_version(setup)
        self.reference = None
        self.before = None

    def first_console_session(self):
        """One console session before anything is compared: the first session after wineboot
        makes a few changes of Wine's own (it drops the empty NetworkCards key that wineboot left,
        rewrites the display classes, and a console writes its settings), which belong to the
        prefix, not to the installer."""
        self.wine.run(["wineconsole", "cmd", "/c", "exit"], timeout=60, what="the first console session")
        self.wine.settle()

    def install(self):
        self.wine.run(["wine", self.setup, "/S"], timeout=120, what="setup.exe /S")
        self.wine.settle()

    def entry_values(self):
        """The uninstall entry's values as reg query shows them: name, then "TYPE value"."""
        shown = self.wine.run(["wine", "reg", "query", UNINSTALL_KEY], timeout=60, check=False).stdout
        return {name: f"{kind} {value}" for name, kind, value in
                re.findall(r"^ *(.+?) {4}(REG_[A-Z]+) {4}(.*)$", shown.replace("\r", ""), re.MULTILINE)}

    def check_install(self):
        folder = self.wine.unix_path(INSTALL_DIR)
        files = sorted(str(path.relative_to(folder)) for path in folder.rglob("*"))
        if files != ["druvel.exe", "uninstall.exe"]:
            fail(f"{INSTALL_DIR} holds {files}, not druvel.exe and uninstall.exe")
        game = folder / "druvel.exe"
        if subprocess.run(["bash", HERE / "check_exe.sh", game, self.version], stdout=subprocess.DEVNULL).returncode != 0:
            fail("the installed druvel.exe does not pass check_exe.sh")

        # The shortcut names the installed game as its target and the game's folder as where it
        # starts.
        shortcut = self.wine.unix_path(SHORTCUT)
        if not shortcut.is_file():
            fail(f"there is no shortcut {SHORTCUT}")
        strings = lambda *encoding: subprocess.run(["strings", "-a", *encoding, shortcut], capture_output=True,
                                                   text=True, check=True).stdout.splitlines()
        if f"{INSTALL_DIR}\\druvel.exe" not in strings():
            fail(f"the shortcut does not point at {INSTALL_DIR}\\druvel.exe")
        if INSTALL_DIR not in strings("-el"):
            fail(f"the shortcut does not start in {INSTALL_DIR}")

        expected = {
            "DisplayName": "REG_SZ Druvel",
            "DisplayVersion": f"REG_SZ {self.version}",
            "Publisher": "REG_SZ The Druvel authors",
            "DisplayIcon": f"REG_SZ {INSTALL_DIR}\\druvel.exe",
            "InstallLocation": f"REG_SZ {INSTALL_DIR}",
            "UninstallString": f'REG_SZ "{INSTALL_DIR}\\uninstall.exe"',
            "QuietUninstallString": f'REG_SZ "{INSTALL_DIR}\\uninstall.exe" /S',
            "NoModify": "REG_DWORD 0x1",
            "NoRepair": "REG_DWORD 0x1",
            "EstimatedSize": f"REG_DWORD {math.ceil(game.stat().st_size / 1024):#x}",
        }
        values = self.entry_values()
        for name, want in expected.items():
            got = values.get(name, "")
            if got != want:
                fail(f"{UNINSTALL_KEY}\\{name} is '{got}', not '{want}'")

        game_icon = icon_pictures(game)
        for carrier in (self.setup, folder / "uninstall.exe"):
            if icon_pictures(carrier) != game_icon:
                fail(f"{Path(carrier).name} does not carry the game's icon")
        print(f"    installed: druvel.exe and uninstall.exe in {INSTALL_DIR}, the shortcut, the entry with its "
              f"{len(expected)} values, the icon ({game_icon})")

    def play_installed_game(self):
        from harness import rooms

        with self.wine.game(f"{INSTALL_DIR}\\druvel.exe", self.display, work_dir=self.work_dir,
                            environment={"SDL_AUDIODRIVER": "dummy"}) as game:
            window = game.wait_for_blue_room(60)
            rooms.expect_blue_room(game, window, self.reference, "windows")
            game.close_untimed(window)
        print("    the installed game closed with status 0")
        self.wine.settle()

    def uninstall(self):
        """Runs the uninstaller as the entry's QuietUninstallString says: a quoted program, then
        /S. The uninstaller starts its copy and ends; the copy does the work."""
        command = self.entry_values().get("QuietUninstallString", "").removeprefix("REG_SZ ")
        quoted = re.fullmatch(r'"([^"]+)" /S', command)
        if not quoted:
            fail(f"QuietUninstallString is not a quoted program and /S: {command}")
        self.wine.run(["wine", quoted[1], "/S"], timeout=120, what=command)
        self.wine.settle()

    def check_removed(self):
        changes = unexplained_changes(self.before, snapshot(self.wine))
        if changes:
            fail("after the uninstall the prefix differs from before the install (< before, > after):\n"
                 + "\n".join(changes))
        if self.wine.run(["wine", "reg", "query", UNINSTALL_KEY], timeout=60, check=False).returncode == 0:
            fail(f"{UNINSTALL_KEY} is still there")
        print("    the prefix's files and registry are as before the install")


def prove(setup, linux_game, work_dir):
    from harness import WinePrefix, rooms, x_server

    timings = []

    def timed(name, step):
        print(f"=== {name}", flush=True)
        started = time.monotonic()
        value = step()
        timings.append(f"{name:<34} {time.monotonic() - started:8.1f} s")
        print(f"    {timings[-1]}", flush=True)
        return value

    started = time.monotonic()
    with contextlib.ExitStack() as stack:
        display = timed("X server", lambda: stack.enter_context(x_server(work_dir)))
        reference = timed("Linux reference picture", lambda: rooms.blue_room(linux_game, display, work_dir))
        prefix = timed("fresh Wine prefix", lambda: stack.enter_context(WinePrefix()))
        proof = Proof(setup, linux_game, prefix, display, work_dir)
        if not proof.version:
            fail("setup.exe has no ProductVersion in its version resource")
        print(f"installer: {setup}, version {proof.version}; Wine prefix: {prefix.path}")
        proof.reference = reference
        timed("first console session", proof.first_console_session)
        proof.before = timed("snapshot before", lambda: snapshot(prefix))
        for name, step in [
            ("setup.exe /S", proof.install),
            ("check the install", proof.check_install),
            ("setup.exe /S over it", proof.install),
            ("check the install again", proof.check_install),
            ("the installed game", proof.play_installed_game),
            ("uninstall.exe /S", proof.uninstall),
            ("check nothing is left", proof.check_removed),
        ]:
            timed(name, step)
    print(f"the installer is proven in {time.monotonic() - started:.0f} s:")
    for line in timings:
        print(f"    {line}")


def main(arguments):
    if len(arguments) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    setup, close_request, linux_game = arguments
    install_missing(PACKAGES)
    # The harness needs Pillow, which the packages above bring.
    sys.path.insert(0, str(SOURCE_DIR / "tests"))
    from harness import exit_status

    os.environ["DRUVEL_X11_CLOSE_REQUEST"] = str(Path(close_request).resolve())
    with tempfile.TemporaryDirectory(prefix="druvel-installer-proof.") as work_dir:
        return exit_status(lambda: prove(str(Path(setup).resolve()), str(Path(linux_game).resolve()),
                                         Path(work_dir)))


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
