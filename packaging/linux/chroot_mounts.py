"""The mounts of a scratch chroot and its removal, for packaging/linux/prove_deb.py. The host's
/dev, /sys and X socket folder are bind-mounted into the chroot, so removing it must never reach
through a mount: nothing is deleted while anything is mounted beneath the folder, and the deletion
never leaves its file system."""

import subprocess
import sys
from pathlib import Path


def say(message):
    print(message, file=sys.stderr)


def mounts_beneath(folder):
    """Every mount point at or beneath the folder, as findmnt sees them."""
    folder = str(folder)
    targets = subprocess.run(["findmnt", "--raw", "--noheadings", "--output", "TARGET"], capture_output=True,
                             text=True, check=True).stdout.splitlines()
    return [target for target in targets if target == folder or target.startswith(folder + "/")]


def nothing_mounted_beneath(folder):
    """Whether nothing is mounted beneath the folder; otherwise says what is."""
    still_mounted = mounts_beneath(folder)
    if still_mounted:
        say(f"FAIL: still mounted beneath {folder}:\n" + "\n".join(f"    {target}" for target in still_mounted))
    return not still_mounted


def remove_unmounted_folder(folder):
    """Removes the folder, without leaving its file system, unless anything is mounted beneath
    it: then it deletes nothing, says so and where the folder is left for inspection, and returns
    False."""
    if not nothing_mounted_beneath(folder):
        say(f"Nothing of it was deleted; the folder is left for inspection in {folder}.")
        return False
    subprocess.run(["rm", "-rf", "--one-file-system", str(folder)], check=True)
    return True


class ChrootMounts:
    """The folder `root` of a chroot and what was mounted into it."""

    def __init__(self, root):
        self.root = Path(root)
        self.mounts = []

    def mount(self, source, target, *options):
        """Mounts `source` on the chroot's `target` with mount's `options`."""
        point = self.root / target
        point.mkdir(parents=True, exist_ok=True)
        subprocess.run(["mount", *options, str(source), str(point)], check=True)
        self.mounts.append(point)

    def remove(self):
        """Unmounts what `mount` mounted, the last first (lazily when a mount is busy), then
        removes the root as remove_unmounted_folder does; when a mount cannot be undone it deletes
        nothing either. Returns whether the root is gone."""
        if not self.root.is_dir():
            return True
        unmounted = True
        for point in reversed(self.mounts):
            if subprocess.run(["umount", str(point)], capture_output=True).returncode != 0 and \
                    subprocess.run(["umount", "-l", str(point)]).returncode != 0:
                say(f"FAIL: could not unmount {point}")
                unmounted = False
        self.mounts = []
        if unmounted:
            return remove_unmounted_folder(self.root)
        nothing_mounted_beneath(self.root)
        say(f"Nothing of it was deleted; the folder is left for inspection in {self.root}.")
        return False
