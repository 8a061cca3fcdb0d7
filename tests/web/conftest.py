"""What the browser tests of the web page are given: the page served on 127.0.0.1 (the folder in
DRUVEL_WEB_PAGE), the Linux game's reference pictures (DRUVEL_GAME in an Xvfb X server of its own,
closed with DRUVEL_X11_CLOSE_REQUEST), the folder where pictures of a failed comparison and
Chromium's log are kept ($E2E_KEEP_DIR/druvel-web, /tmp/druvel-web by default), and the figures
the tests measure, printed at the end of the run."""

import os
from pathlib import Path

import pytest

from harness import rooms, x_server
from harness.browser import Site, served
from harness.figures import Figures
from harness.tools import Tools

FIGURES = Figures("the page's figures")


@pytest.fixture(scope="session")
def site():
    """Files the tests put on the page's own site (a harness.browser.Site)."""
    return Site()


@pytest.fixture(scope="session")
def page_url(site):
    page = os.environ.get("DRUVEL_WEB_PAGE")
    if not page:
        raise LookupError("DRUVEL_WEB_PAGE is not set: the folder with index.html, druvel.js and druvel.wasm")
    with served(page, site) as base:
        yield f"{base}/index.html"


@pytest.fixture(scope="session")
def other_site(tmp_path_factory):
    """Another site (another port of 127.0.0.1, so another origin) and its files: (base URL,
    Site)."""
    files = Site()
    with served(tmp_path_factory.mktemp("other-site"), files) as base:
        yield base, files


@pytest.fixture(scope="session")
def kept():
    folder = Path(os.environ.get("E2E_KEEP_DIR", "/tmp")) / "druvel-web"
    folder.mkdir(parents=True, exist_ok=True)
    return folder


@pytest.fixture(scope="session")
def references(tmp_path_factory):
    """The Linux game's 675 x 675 pictures: "blue", the Blue room after start, and "green", the
    Green room once holding D walked the player into it."""
    work_dir = tmp_path_factory.mktemp("linux-game")
    game = Tools.from_environment().need("game")
    with x_server(work_dir) as display:
        return {"blue": rooms.blue_room(game, display, work_dir),
                "green": rooms.green_room(game, display, work_dir)}


@pytest.fixture
def report():
    """report(line): a figure to print at the end of the run."""
    return FIGURES.report


def pytest_terminal_summary(terminalreporter):
    FIGURES.print_to(terminalreporter)
