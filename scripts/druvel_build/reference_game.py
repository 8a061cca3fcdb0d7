"""The Linux game as the reference that the other systems' games are compared with, and the tool
that sends its window the close request, both built by CMake in one build folder; and the run of
a pytest folder of tests against them."""
import os
from dataclasses import dataclass
from pathlib import Path

from .console import JOBS, PYTHON, run, step


@dataclass(frozen=True)
class ReferenceGame:
    game: Path
    close_request: Path

    def run_tests(self, tests: tuple[str, ...], timeout: int, **environment: str) -> None:
        """Runs the pytest tests (folders, files or single tests) with the reference and the given
        variables, for `timeout` seconds at the most."""
        run([PYTHON, "-m", "pytest", "-q", "-p", "no:cacheprovider", *tests], timeout=timeout,
            env=os.environ | environment | {"DRUVEL_GAME": str(self.game),
                                            "DRUVEL_X11_CLOSE_REQUEST": str(self.close_request)})


def build_reference_game(prefer_debug: bool = True) -> ReferenceGame:
    """The debug build when there is one and it is preferred (as after scripts/test.sh); otherwise
    the release game, as scripts/play.sh builds it."""
    step("building the Linux reference game")
    folder = Path("build/debug")
    if not (prefer_debug and (folder / "build.ninja").exists()):
        folder = Path("build/release")
        run(["cmake", "--preset", "release"], quiet=True)
    run(["cmake", "--build", folder, "--target", "druvel", "x11_close_request", "-j", str(JOBS)], quiet=True)
    return ReferenceGame((folder / "druvel").resolve(), (folder / "tests/x11_close_request").resolve())
