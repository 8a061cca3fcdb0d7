"""Builds Druvel for 64-bit Windows and runs it there, all on Debian: MinGW-w64 cross-compiles the
game and its tests, and Wine runs the tests and the real game in an Xvfb X server (tests/windows).

The libraries are built for MinGW from Debian's own source packages, of exactly the versions the
Linux build uses (scripts/druvel_build/recipes.py), and kept outside the clone (in
~/.cache/druvel/mingw/<key>, or under $DRUVEL_CACHE), keyed by those versions, the compiler and
the recipe, so a second run skips them. As root it installs what is missing with apt-get;
otherwise it prints the exact command and stops. Exits non-zero if any build or test fails.

The libraries' sources come through apt's deb-src entries. When those are missing, it prints the
entries it would add and stops; with --add-source-entries (or DRUVEL_ADD_SOURCE_ENTRIES=1) it adds
them, as root, to /etc/apt/sources.list.d/druvel-sources.list and runs apt-get update. It adds
only entries that no file has yet, so a second run adds nothing.

Needs Debian 12 or Ubuntu, and the network to Debian's (or Ubuntu's) archive."""
from pathlib import Path

from . import console
from .console import JOBS, Stages, run, step
from .cross_build import CrossBuild, prepare
from .library_cache import configure_for_libraries
from .recipes import MINGW
from .reference_game import build_reference_game

# The cross compiler, Wine, the source package tools, and what the tests under Wine use: Xvfb,
# xdotool, xwininfo, ImageMagick, pytest and Pillow, and Xlib and GoogleTest for the Linux build
# of the close request tool.
WINDOWS = CrossBuild("windows.sh", "The Windows build", MINGW, (
    "g++-mingw-w64-x86-64-posix", "wine", "wine64", "dpkg-dev", "libx11-dev", "libgtest-dev",
    "libgmock-dev", "xvfb", "xauth", "xdotool", "x11-utils", "imagemagick", "python3-pytest",
    "python3-pil"))
BUILD_FOLDER = Path("build/windows")
# The unit tests and the game's tests under Wine, on a busy machine.
TESTS_TIMEOUT = 1800


def build_game(stages: Stages, add_source_entries: bool, game_only: bool, build: CrossBuild = WINDOWS) -> None:
    """The libraries and druvel.exe, with the tests unless `game_only`."""
    prefix = prepare(build, stages, add_source_entries)
    with stages.stage("druvel.exe" if game_only else "druvel.exe and the tests"):
        step(f"building druvel.exe{'' if game_only else ' and the tests'} (preset windows)")
        configure_for_libraries("windows", prefix)
        run(["cmake", "--build", "--preset", "windows", "-j", str(JOBS),
             *(["--target", "druvel"] if game_only else [])])


def build_and_test(add_source_entries: bool, game_only: bool) -> None:
    stages = Stages()
    build_game(stages, add_source_entries, game_only)
    if game_only:
        stages.finish(f"built {BUILD_FOLDER / 'druvel.exe'}")
        return
    with stages.stage("reference game"):
        reference = build_reference_game()
    with stages.stage("tests under Wine"):
        step("the unit tests and the game under Wine (tests/windows)")
        reference.run_tests(("tests/windows",), TESTS_TIMEOUT, DRUVEL_WINDOWS_BUILD=str(BUILD_FOLDER))
    stages.finish("Windows build and tests passed")


def main(argv: list[str]) -> int:
    arguments = console.parser("windows.sh", __doc__)
    console.add_source_entries_option(arguments)
    arguments.add_argument("--game-only", action="store_true",
                           help="build the libraries and druvel.exe alone (build/windows/druvel.exe), "
                                "and neither build nor run the tests: what a release needs")
    options = arguments.parse_args(argv)
    return console.main_of("windows.sh", lambda: build_and_test(options.add_source_entries, options.game_only))
