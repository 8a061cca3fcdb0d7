"""What every command prints and how it ends: progress lines ("=== ..."), the time of each
stage, the failure of a step as one line that names the command, and the exit status (1 for a
failure, 2 for a wrong argument, 130 and 143 for an interruption or a termination)."""
import argparse
import contextlib
import os
import shlex
import signal
import subprocess
import sys
import time
from collections.abc import Callable, Iterator, Sequence
from dataclasses import dataclass, field
from pathlib import Path

# Debian's Python, which has python3-debian, pytest and Pillow (another Python may come first on
# the PATH).
PYTHON = "/usr/bin/python3"
# Build jobs: the machines these run on have two cores.
JOBS = 2


class Failure(Exception):
    """A step that cannot go on; printed after the command's name."""


class Stop(Failure):
    """A stop that explains itself (what to install or add, and how): printed as it is."""


def step(text: str) -> None:
    print(f"=== {text}", flush=True)


def note(text: str) -> None:
    print(f"    {text}", flush=True)


@dataclass
class Stages:
    """The stages of one run and the time each took, printed at its end."""

    started: float = field(default_factory=time.monotonic)
    timings: list[tuple[str, float]] = field(default_factory=list)

    @contextlib.contextmanager
    def stage(self, name: str, announce: bool = False) -> Iterator[None]:
        if announce:
            step(name)
        started = time.monotonic()
        yield
        self.timings.append((name, time.monotonic() - started))

    def finish(self, outcome: str) -> None:
        step(f"{outcome} in {time.monotonic() - self.started:.0f} s")
        for name, seconds in self.timings:
            note(f"{name}: {seconds:.0f} s")


def run(command: Sequence[str | Path], *, quiet: bool = False, **options) -> None:
    """Runs a program and fails the run when it fails; `quiet` drops its standard output."""
    if quiet:
        options["stdout"] = subprocess.DEVNULL
    subprocess.run([str(part) for part in command], check=True, **options)


def output(command: Sequence[str | Path], **options) -> str:
    return subprocess.run([str(part) for part in command], check=True, capture_output=True,
                          text=True, **options).stdout


def run_logged(command: Sequence[str | Path], log: Path, cwd: Path | None = None) -> None:
    """Runs a library's build step with its output appended to `log`; a failure shows the log's end."""
    with log.open("a") as file:
        status = subprocess.run([str(part) for part in command], cwd=cwd, stdout=file,
                                stderr=subprocess.STDOUT).returncode
    if status != 0:
        print("\n".join(log.read_text(errors="replace").splitlines()[-40:]), file=sys.stderr)
        raise Failure(f"{shlex.join(str(part) for part in command)} failed (log: {log})")


def flag_from_environment(name: str) -> bool:
    return os.environ.get(name) == "1"


def parser(script: str, description: str) -> argparse.ArgumentParser:
    return argparse.ArgumentParser(prog=f"scripts/{script}", description=description,
                                   formatter_class=argparse.RawDescriptionHelpFormatter)


def add_source_entries_option(arguments: argparse.ArgumentParser) -> None:
    arguments.add_argument(
        "--add-source-entries", action="store_true",
        default=flag_from_environment("DRUVEL_ADD_SOURCE_ENTRIES"),
        help="add the deb-src entries apt lacks to /etc/apt/sources.list.d/druvel-sources.list "
             "(as root) and run apt-get update; also DRUVEL_ADD_SOURCE_ENTRIES=1")


def _terminate(signal_number, frame):
    sys.exit(143)


def main_of(script: str, command: Callable[[], None]) -> int:
    """Runs a command: its scratch folders go on any end, an interruption or termination included."""
    sys.stdout.reconfigure(line_buffering=True)
    signal.signal(signal.SIGTERM, _terminate)
    try:
        command()
    except Stop as stop:
        print(stop, file=sys.stderr)
        return 1
    except Failure as failure:
        print(f"{script}: {failure}", file=sys.stderr)
        return 1
    except subprocess.CalledProcessError as error:
        print(f"{script}: {shlex.join(str(part) for part in error.cmd)} failed with status "
              f"{error.returncode}", file=sys.stderr)
        return 1
    except subprocess.TimeoutExpired as error:
        print(f"{script}: {shlex.join(str(part) for part in error.cmd)} did not finish in "
              f"{error.timeout:.0f} s", file=sys.stderr)
        return 1
    except OSError as error:
        print(f"{script}: {error}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        return 130
    return 0
