#!/usr/bin/python3
"""Proves the Debian package on a minimal Debian 12, as a player's machine would get it:
- in a fresh minbase chroot (debootstrap --variant=minbase bookworm), `apt-get install ./<deb>`
  installs it with everything it depends on;
- the installed game prints its version and, on the host's X server (its socket shared into the
  chroot), shows the Blue room identical, pixel for pixel, to the reference game's, and a close
  request ends it with status 0;
- `apt-get purge druvel` leaves no file of the package behind, and nothing named after the game.

  packaging/linux/prove_deb.py <druvel_<version>_amd64.deb> <version> <reference druvel> <x11_close_request>

Needs root (chroot and mounts), debootstrap, Xvfb, xdotool, x11-utils, ImageMagick, Pillow, and the
network to Debian's archive. The pristine minbase tree is kept as a tarball in ~/.cache/druvel (or
under $DRUVEL_CACHE), so later runs skip debootstrap; every run unpacks it afresh into a folder of
its own (druvel-chroot.* in $TMPDIR or /tmp), which goes at the end once its mounts are undone;
should they not all be undone, the proof fails, deletes nothing of the chroot and says where it is
left."""

import contextlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from chroot_mounts import ChrootMounts, remove_unmounted_folder

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests"))
from harness import Failure, Game, exit_status, rooms, x_server  # noqa: E402 (the path above finds it)

CHROOT_PATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin:/usr/games"
# What every command in the chroot is given, and nothing of the host's environment besides.
CHROOT_ENV = ["env", "-i", f"PATH={CHROOT_PATH}", "HOME=/root", "LANG=C.UTF-8", "DEBIAN_FRONTEND=noninteractive"]
# Left out of the comparisons of the chroot's files: mounts and scratch folders.
NOT_COMPARED = ("/proc", "/sys", "/dev", "/tmp", "/var/cache/apt", "/var/lib/apt/lists", "/var/log")


def fail(message):
    raise Failure(message)


class Proof:
    def __init__(self, deb, version, work_dir):
        self.deb = deb
        self.version = version
        self.work_dir = work_dir
        self.cache = Path(os.environ.get("DRUVEL_CACHE") or
                          Path(os.environ.get("XDG_CACHE_HOME") or Path.home() / ".cache") / "druvel")
        self.mirror = os.environ.get("DRUVEL_DEBIAN_MIRROR", "http://deb.debian.org/debian")
        self.tarball = self.cache / "minbase-bookworm.tar.gz"
        self.chroot = None
        self.before = set()       # the chroot's files before the install
        self.package_files = []   # the files the package installed
        self.started = time.monotonic()

    def step(self, what):
        print(f"=== {what} (after {time.monotonic() - self.started:.0f} s)", flush=True)

    def make_minbase_tarball(self):
        """The pristine minbase tree as a tarball, made once."""
        if self.tarball.is_file():
            return
        self.step(f"debootstrap --variant=minbase bookworm (once; kept in {self.tarball})")
        self.cache.mkdir(parents=True, exist_ok=True)
        tree = Path(tempfile.mkdtemp(prefix="minbase.", dir=self.cache))
        log = self.work_dir / "debootstrap.log"
        with open(log, "w") as output:
            done = subprocess.run(["debootstrap", "--variant=minbase",
                                   "--keyring=/usr/share/keyrings/debian-archive-keyring.gpg",
                                   "bookworm", str(tree), self.mirror], stdout=output, stderr=subprocess.STDOUT)
        if done.returncode != 0:
            print("".join(log.read_text(errors="replace").splitlines(keepends=True)[-20:]), file=sys.stderr)
            remove_unmounted_folder(tree)
            fail("debootstrap failed")
        part = self.tarball.with_name(self.tarball.name + ".part")
        subprocess.run(["tar", "-C", str(tree), "-czf", str(part), "."], check=True)
        part.rename(self.tarball)
        if not remove_unmounted_folder(tree):
            fail("could not remove the debootstrap tree")

    def unpack(self, stack):
        self.step("unpacking a fresh minbase Debian 12")
        self.chroot = ChrootMounts(tempfile.mkdtemp(prefix="druvel-chroot."))
        stack.callback(self.remove_chroot)
        subprocess.run(["tar", "-C", str(self.chroot.root), "-xzf", str(self.tarball)], check=True)
        shutil.copy("/etc/resolv.conf", self.chroot.root / "etc/resolv.conf")
        self.chroot.mount("proc", "proc", "-t", "proc")
        self.chroot.mount("sys", "sys", "-t", "sysfs")
        self.chroot.mount("/dev", "dev", "--bind")
        self.chroot.mount("/dev/pts", "dev/pts", "--bind")
        self.chroot.mount("/tmp/.X11-unix", "tmp/.X11-unix", "--bind")

    def remove_chroot(self):
        """A chroot that cannot be removed safely fails the proof."""
        if not self.chroot.remove():
            fail(f"the chroot could not be removed safely; it is left in {self.chroot.root}")

    def in_chroot(self, *command, what=None, log=False):
        """Runs the command in the chroot; fails unless it succeeds. With `log` its output goes to
        a log of which the end is shown on a failure; otherwise it is returned."""
        done = subprocess.run(["chroot", str(self.chroot.root), *CHROOT_ENV, *command], capture_output=True,
                              text=True, errors="replace")
        if done.returncode != 0 and what:
            output = done.stdout + done.stderr
            print("".join(output.splitlines(keepends=True)[-30:]), file=sys.stderr)
            fail(f"{what} failed")
        return done

    def files(self):
        """Every path in the chroot but the mounted and scratch ones."""
        root = self.chroot.root
        paths = set()
        for folder, folders, files in os.walk(root):
            inside = Path("/", Path(folder).relative_to(root))
            folders[:] = [name for name in folders
                          if str(inside / name) not in NOT_COMPARED and not os.path.ismount(Path(folder, name))]
            paths.update(str(inside / name) for name in folders + files)
        return paths

    def install(self):
        self.step("apt-get update")
        self.in_chroot("apt-get", "update", "-qq", what="apt-get update")
        self.before = self.files()

        self.step(f"apt-get install ./{self.deb.name}")
        shutil.copy(self.deb, self.chroot.root / "tmp")
        installed = self.in_chroot("apt-get", "install", "-y", "-q", f"/tmp/{self.deb.name}", what="apt-get install")
        (self.chroot.root / "tmp" / self.deb.name).unlink()
        for line in installed.stdout.splitlines():
            if re.match(r"(Need to get|After this operation)", line):
                print(f"    {line}")
        self.package_files = self.in_chroot("dpkg-query", "-L", "druvel", what="dpkg-query -L").stdout.splitlines()
        said = self.in_chroot("druvel", "--version")
        if said.stdout.strip() != f"Druvel {self.version}":
            fail(f"the installed game's --version says: {said.stdout}{said.stderr}")
        print(f"    druvel --version: Druvel {self.version}")

    def play(self, display, reference):
        """The installed game on the host's X server, run in the chroot with only the display and
        SDL's drivers added to the chroot's environment."""
        self.step("the installed game on the host's X server")
        launcher = ("chroot", str(self.chroot.root), *CHROOT_ENV, f"DISPLAY={display.display}",
                    "SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=x11")
        with Game("/usr/games/druvel", display, launcher=launcher, work_dir=self.work_dir) as game:
            window = game.wait_for_blue_room(60)
            rooms.expect_blue_room(game, window, reference, "installed")
            game.close_untimed(window)
        print("    closed with status 0")

    def purge(self):
        self.step("apt-get purge druvel")
        self.in_chroot("apt-get", "purge", "-y", "-q", "druvel", what="apt-get purge")
        if self.in_chroot("dpkg-query", "-W", "druvel").returncode == 0:
            fail("dpkg still knows druvel after the purge")
        after = self.files()
        # Each file the package had is gone (directories it shares with other packages may stay).
        left = [path for path in self.package_files
                if os.path.lexists(self.chroot.root / path.lstrip("/")) and not (self.chroot.root / path.lstrip("/")).is_dir()]
        if left:
            fail(f"the purge left files of the package: {' '.join(left)}")
        # Nothing new is named after the game: neither a file the package's scripts made nor one
        # the game wrote while it ran.
        named = sorted(path for path in after - self.before if "druvel" in path.lower())
        if named:
            fail(f"after the purge these are left: {' '.join(named)}")
        print("    no file of the package is left; the packages it brought in stay, as apt leaves them")


def prove(deb, version, reference_game, work_dir):
    proof = Proof(deb, version, work_dir)
    # The chroot goes before the X server whose socket folder is mounted into it; the game in the
    # chroot has ended before either.
    with x_server(work_dir) as display:
        # The reference: the Blue room of the game built here, on the host.
        reference = rooms.blue_room(reference_game, display, work_dir)
        proof.make_minbase_tarball()
        with contextlib.ExitStack() as chroot:
            proof.unpack(chroot)
            proof.install()
            proof.play(display, reference)
            proof.purge()
    proof.step("the package installs, plays and purges cleanly")


def main(arguments):
    if len(arguments) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    deb, version, reference_game, close_request = arguments
    if os.geteuid() != 0:
        print("FAIL: the proof needs root for its chroot", file=sys.stderr)
        return 1
    os.environ["DRUVEL_X11_CLOSE_REQUEST"] = str(Path(close_request).resolve())
    with tempfile.TemporaryDirectory(prefix="druvel-deb-proof.") as work_dir:
        return exit_status(lambda: prove(Path(deb).resolve(), version, str(Path(reference_game).resolve()),
                                         Path(work_dir)))


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
