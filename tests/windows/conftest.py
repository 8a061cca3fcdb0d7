"""What the tests under Wine are given: the Windows build (DRUVEL_WINDOWS_BUILD), the Linux game
as the reference (DRUVEL_GAME) and the close tool (DRUVEL_X11_CLOSE_REQUEST), one fresh Wine prefix
and one X server for the whole run, and the Linux game's Blue room taken in that server. What the
tests measure is printed at the end of the run."""

import os
from pathlib import Path

import pytest

from harness import Tools, WinePrefix, rooms, x_server
from harness.figures import Figures

SUMMARY = Figures("under Wine")


@pytest.fixture(scope="session")
def tools():
    return Tools.from_environment()


@pytest.fixture(scope="session")
def windows_build():
    """The Windows build folder: druvel.exe in it, the test programs in its tests folder."""
    folder = os.environ.get("DRUVEL_WINDOWS_BUILD")
    if not folder:
        raise LookupError("DRUVEL_WINDOWS_BUILD is not set (scripts/windows.sh sets it to build/windows)")
    return Path(folder).resolve()


@pytest.fixture(scope="session")
def wine():
    with WinePrefix() as prefix:
        yield prefix


@pytest.fixture(scope="session")
def x_display(tmp_path_factory):
    with x_server(tmp_path_factory.mktemp("x")) as server:
        yield server


@pytest.fixture(scope="session")
def linux_blue_room(tools, x_display, tmp_path_factory):
    """The Linux game's Blue room once its first frames are up, as its window shows it."""
    return rooms.blue_room(tools.need("game"), x_display, tmp_path_factory.mktemp("linux"))


@pytest.fixture
def report():
    """report(line): a figure or finding shown in the run's summary."""
    return SUMMARY.report


def pytest_terminal_summary(terminalreporter):
    SUMMARY.print_to(terminalreporter)
