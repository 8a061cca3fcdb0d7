"""The game's command line, without any display: --version prints "Druvel" and the project's
version, --help prints the usage, both end with status 0 at once; an unknown argument is a fatal
error that names it, shows the usage and ends with a failure status."""

import re

import pytest

from harness.tools import SOURCE_DIR


def project_version():
    found = re.search(r"^project\(druvel VERSION ([0-9.]+)", (SOURCE_DIR / "CMakeLists.txt").read_text(), re.M)
    assert found, "no version found in the project's CMakeLists.txt"
    return found[1]


@pytest.mark.parametrize("argument, succeeds, stream, expected", [
    ("--version", True, "stdout", lambda text: text.rstrip("\n") == f"Druvel {project_version()}"),
    ("--help", True, "stdout", lambda text: re.search("^Usage: druvel", text, re.M)),
    ("--bogus", False, "stderr", lambda text: 'fatal error: unknown argument "--bogus"' in text
     and re.search("^Usage: druvel", text, re.M)),
])
def test_command_line(start_game, argument, succeeds, stream, expected):
    with start_game(None, argument) as game:
        status = game.wait_for_end(10, f"{argument} was given")
        assert (status == 0) == succeeds, f"{argument} ended with status {status}: {game.stderr()}"
        text = game.stdout() if stream == "stdout" else game.stderr()
        assert expected(text), f"{argument} printed on {stream}: {text}"
