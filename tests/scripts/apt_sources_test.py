#!/usr/bin/python3
"""The deb-src entries the build tools find missing (scripts/druvel_build/apt_sources.py), read
by apt itself from scratch source files of both formats: only the Debian and Ubuntu archives, suites and components
of enabled deb entries that lack a deb-src entry, grouped per archive and suite, with the deb
entry's key. Needs apt and python3-debian; no root, no network."""
import os
import pathlib
import sys
import tempfile
import unittest
from unittest import mock

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "scripts"))
from druvel_build import apt_sources  # noqa: E402

KEY = "/usr/share/keyrings/debian-archive-keyring.gpg"

DEBIAN_TWO_SUITES = f"""Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: {KEY}
"""

# Each case: the files of sources.list.d, then the entries that must be printed, in order.
CASES = {
    "deb822 entry without sources": (
        {"debian.sources": DEBIAN_TWO_SUITES},
        [f"deb-src [signed-by={KEY}] http://deb.debian.org/debian bookworm main contrib",
         f"deb-src [signed-by={KEY}] http://deb.debian.org/debian bookworm-updates main contrib"]),
    "sources of one suite and one component already there": (
        {"debian.sources": DEBIAN_TWO_SUITES,
         "sources.list": f"deb-src [signed-by={KEY}] http://deb.debian.org/debian/ bookworm main\n"
                         f"deb-src [signed-by={KEY}] http://deb.debian.org/debian bookworm-updates main contrib\n"},
        [f"deb-src [signed-by={KEY}] http://deb.debian.org/debian bookworm contrib"]),
    "one-line entry keeps its options, comments aside": (
        {"ubuntu.list": "# the archive\n"
                        "deb [arch=amd64 signed-by=/etc/apt/ubuntu.gpg] http://archive.ubuntu.com/ubuntu"
                        " jammy main universe # both\n"},
        ["deb-src [arch=amd64 signed-by=/etc/apt/ubuntu.gpg] http://archive.ubuntu.com/ubuntu jammy main universe"]),
    "disabled entry, debug symbols and another archive ask for nothing": (
        {"off.sources": DEBIAN_TWO_SUITES + "Enabled: no\n",
         "debug.list": "deb http://deb.debian.org/debian-debug bookworm-debug main\n",
         "node.list": "deb https://deb.nodesource.com/node_20.x nodistro main\n"},
        []),
    "deb822 stanza without a key, after one with a key": (
        {"two.sources": f"Types: deb\nURIs: http://deb.debian.org/debian-security\n"
                        f"Suites: bookworm-security\nComponents: main\nSigned-By: {KEY}\n\n"
                        "Types: deb\nURIs: http://deb.debian.org/debian\nSuites: bookworm\n"
                        "Components: main\n"},
        [f"deb-src [signed-by={KEY}] http://deb.debian.org/debian-security bookworm-security main",
         "deb-src http://deb.debian.org/debian bookworm main"]),
}


def missing_entries(files):
    with tempfile.TemporaryDirectory() as scratch:
        scratch = pathlib.Path(scratch)
        parts = scratch / "sources.list.d"
        lists = scratch / "lists"
        parts.mkdir()
        lists.mkdir()
        for name, text in files.items():
            (parts / name).write_text(text)
        config = scratch / "apt.conf"
        config.write_text(f'Dir::Etc::SourceList "{scratch}/none.list";\n'
                          f'Dir::Etc::SourceParts "{parts}";\n'
                          f'Dir::State::Lists "{lists}";\n')
        with mock.patch.dict(os.environ, APT_CONFIG=str(config)):
            return list(apt_sources.missing_entries())


class MissingSourceEntries(unittest.TestCase):
    def test_cases(self):
        for name, (files, expected) in CASES.items():
            with self.subTest(name):
                self.assertEqual(missing_entries(files), expected)


if __name__ == "__main__":
    unittest.main()
