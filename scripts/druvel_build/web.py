"""Builds Druvel for the web and tests it in a real browser, all on Debian: Emscripten compiles the
game to WebAssembly with WebGL 1 and Web Audio, and headless Chromium plays the page.

  test (the default)  build into build/web/page, run the unit tests in Node.js and the browser
                      tests (tests/web)
  build               build only
  serve [PORT]        serve build/web/page on http://127.0.0.1:PORT/ (8000)

The page (build/web/page: index.html, druvel.js, druvel.wasm, icon.png) is a static folder: put
it on any web server, or zip it for a game site.

The libraries (SDL, libpng, zlib, libogg, libvorbis, GoogleTest; spdlog and fmt header-only) are
built with Emscripten from Debian's own source packages, of exactly the versions the Linux build
uses (scripts/druvel_build/recipes.py), and kept outside the clone (in ~/.cache/druvel/web/<key>,
or under $DRUVEL_CACHE), keyed by those versions, the compiler and the recipe, so a second run
skips them. As root it installs what is missing with apt-get; otherwise it prints the exact
command and stops. The sources come through apt's deb-src entries, as for scripts/windows.sh
(--add-source-entries adds missing ones). Exits non-zero if the build or any test fails."""
import gzip
import os
import sys
from pathlib import Path

from . import console
from .console import JOBS, Failure, Stages, note, run, step
from .cross_build import CrossBuild, prepare
from .library_cache import configure_for_libraries
from .recipes import WEB
from .reference_game import ReferenceGame, build_reference_game

# Emscripten (with its Node.js), the source package tools, and what the browser tests use:
# Chromium, Python's WebSocket client for the DevTools protocol, pytest and Pillow; the Linux game
# (with GoogleTest and Xlib for its close request tool), in an Xvfb X server, gives the reference
# pictures.
WEB_BUILD = CrossBuild("web.sh", "The web build", WEB, (
    "emscripten", "dpkg-dev", "chromium", "python3", "python3-websocket", "python3-pil",
    "python3-pytest", "libx11-dev", "libgtest-dev", "libgmock-dev", "xvfb", "xauth", "xdotool",
    "x11-utils", "imagemagick"))
PAGE = Path("build/web/page")
PAGE_FILES = ("index.html", "druvel.js", "druvel.wasm", "icon.png")
# The browser tests, with the Linux game's reference pictures, on a busy machine.
TESTS_TIMEOUT = 900


def use_debian_emscripten() -> None:
    """Emscripten's tools run on Node.js and Python. Debian's Emscripten finds Debian's JavaScript
    modules (acorn) only through NODE_PATH when another Node.js comes first on the PATH, and runs
    on Debian's Python rather than whichever python3 comes first (a version manager's shim costs
    several processes for each of the thousands of compiler runs)."""
    os.environ["NODE_PATH"] = ":".join(filter(None, ["/usr/share/nodejs", os.environ.get("NODE_PATH")]))
    os.environ["EM_NODE_JS"] = "/usr/bin/node"
    os.environ["EMSDK_PYTHON"] = console.PYTHON


def build_page(stages: Stages, add_source_entries: bool, build: CrossBuild = WEB_BUILD) -> None:
    use_debian_emscripten()
    prefix = prepare(build, stages, add_source_entries)
    with stages.stage("page"):
        step("building the page (preset web)")
        configure_for_libraries("web", prefix)
        run(["cmake", "--build", "--preset", "web", "-j", str(JOBS)])
        for file in sorted(PAGE.iterdir()):
            data = file.read_bytes()
            note(f"{file.name:<14} {len(data):9d} bytes, {len(gzip.compress(data, 9)):9d} gzipped")


# The page's own tests: loading, starting, the first frame, sound, keys and the Green room, the
# page on touch screens and its size. The release's zip holds the very files that every test of
# tests/web has played; unpacked, it is proven by these.
PAGE_TESTS = tuple(f"tests/web/test_page.py::{name}"
                   for name in ("test_page", "test_cached_load", "test_eager_player", "test_without_webgl",
                                "test_the_page_fits_a_touch_screen", "test_the_page_is_small"))


def run_page_tests(page: Path, reference: ReferenceGame, tests: tuple[str, ...] = ("tests/web",)) -> None:
    """The page in headless Chromium against the Linux game: every test of tests/web, or those
    named."""
    step(f"the page in headless Chromium ({' '.join(tests)}, {page})")
    reference.run_tests(tests, TESTS_TIMEOUT, DRUVEL_WEB_PAGE=str(page))


def build_and_test(add_source_entries: bool, test: bool) -> None:
    stages = Stages()
    build_page(stages, add_source_entries)
    if test:
        # The unit tests, compiled as the page's program is and run in Node.js: the game's logic,
        # its exact arithmetic and the standard library parts of src/std_compat, under WebAssembly.
        with stages.stage("unit tests in Node.js"):
            step("unit tests in Node.js (preset web)")
            run(["cmake", "--build", "--preset", "web-tests", "-j", str(JOBS)])
            run(["ctest", "--preset", "web"])
        with stages.stage("reference game"):
            reference = build_reference_game()
        with stages.stage("browser tests"):
            run_page_tests(PAGE, reference)
    stages.finish(f"web build{' and browser tests' if test else ''} passed")


def serve(port: int) -> None:
    if not (PAGE / "index.html").is_file():
        raise Failure(f"no page in {PAGE}: run scripts/web.sh build first")
    step(f"serving {PAGE} on http://127.0.0.1:{port}/ (Ctrl-C stops)")
    os.execv(sys.executable, [sys.executable, "-m", "http.server", "--bind", "127.0.0.1",
                              "--directory", str(PAGE), str(port)])


def main(argv: list[str]) -> int:
    arguments = console.parser("web.sh", __doc__)
    arguments.add_argument("command", nargs="?", choices=("test", "build", "serve"), default="test")
    arguments.add_argument("port", nargs="?", type=int, help="the port to serve on (serve only; 8000)")
    console.add_source_entries_option(arguments)
    options = arguments.parse_intermixed_args(argv)
    if options.port is not None and options.command != "serve":
        arguments.error("a port goes with serve only")
    if options.command == "serve":
        return console.main_of("web.sh", lambda: serve(options.port or 8000))
    return console.main_of("web.sh", lambda: build_and_test(options.add_source_entries, options.command == "test"))
