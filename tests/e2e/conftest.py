"""What every end-to-end test is given: the compiled tools (from the DRUVEL_* variables), an X
server of its own, and a way to start the game in a display."""

import pytest

from harness import Game, Tools, x_server


@pytest.fixture(scope="session")
def tools():
    return Tools.from_environment()


@pytest.fixture
def x_display(tmp_path):
    """A fresh X server: Xvfb, or Xorg with its dummy driver when E2E_X_SERVER=xorg."""
    with x_server(tmp_path) as server:
        yield server


@pytest.fixture
def start_game(tools, tmp_path):
    """start_game(display, *arguments, **options): the game, to be run by `with` (see Game)."""
    def start(display, *arguments, **options):
        return Game(tools.need("game"), display, arguments, work_dir=tmp_path, **options)

    return start
