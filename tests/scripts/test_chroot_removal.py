"""The removal of the Debian package proof's chroot (packaging/linux/chroot_mounts.py), on scratch
roots with real mounts: what the proof mounted is unmounted and the root goes, with the host's side
of a bind mount untouched; while anything is still mounted beneath the root, or a mount cannot be
undone, nothing is deleted, the removal fails and names the folder it leaves. Needs root for its
mounts; skipped otherwise."""

import os
import subprocess
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "packaging" / "linux"))
from chroot_mounts import ChrootMounts, mounts_beneath  # noqa: E402 (the path above finds it)

pytestmark = pytest.mark.skipif(os.geteuid() != 0, reason="mounting needs root")


@pytest.fixture
def scratch(tmp_path):
    """A scratch folder with a host folder holding a file; whatever a failing case left mounted
    goes before the folder does."""
    (tmp_path / "host").mkdir()
    (tmp_path / "host" / "null").touch()
    yield tmp_path
    for target in sorted(mounts_beneath(tmp_path), reverse=True):
        subprocess.run(["umount", "-l", target])
    subprocess.run(["rm", "-rf", "--one-file-system", str(tmp_path)])


# Each case mounts into a fresh root that holds a file of its own (etc/hostname): through
# ChrootMounts.mount, as the proof does, or behind its back.
def mount_host_folder(chroot, scratch):
    chroot.mount(scratch / "host", "dev", "--bind")


def mount_behind_its_back(chroot, scratch):
    (chroot.root / "sys").mkdir()
    subprocess.run(["mount", "-t", "tmpfs", "tmpfs", str(chroot.root / "sys")], check=True)
    (chroot.root / "sys" / "kernel").touch()


def register_a_folder_not_mounted(chroot, scratch):
    (chroot.root / "proc").mkdir()
    chroot.mounts.append(chroot.root / "proc")


@pytest.mark.parametrize("mounts, removed", [
    ([mount_host_folder], True),
    ([mount_behind_its_back], False),
    ([register_a_folder_not_mounted], False),
    ([mount_host_folder, mount_behind_its_back, register_a_folder_not_mounted], False),
], ids=["bind mount of a host folder", "tmpfs it did not mount", "mount that cannot be undone", "all three"])
def test_chroot_removal(scratch, capfd, mounts, removed):
    root = scratch / "root"
    (root / "etc").mkdir(parents=True)
    (root / "etc" / "hostname").write_text("chroot\n")
    chroot = ChrootMounts(root)
    for mount in mounts:
        mount(chroot, scratch)

    assert chroot.remove() == removed
    said = capfd.readouterr().err
    assert (scratch / "host" / "null").is_file(), "the host's side of a bind mount was touched"
    if removed:
        assert not root.exists(), "the root is still there"
    else:
        assert (root / "etc" / "hostname").read_text() == "chroot\n", "the root's own file is gone"
        assert f"left for inspection in {root}" in said, f"the message does not name the folder left: {said}"
        if mount_behind_its_back in mounts:
            assert (root / "sys" / "kernel").is_file(), "the mount made behind its back lost its files"
            assert str(root / "sys") in said, f"the message does not name the mount left: {said}"
