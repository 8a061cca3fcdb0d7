"""Bounded waits and the one error the harness raises."""

import subprocess
import sys
import time


class Failure(AssertionError):
    """A check of the game failed; the message says what was seen."""


def wait_until(condition, timeout, what, interval=0.1):
    """Returns condition()'s first true value, asking every `interval` seconds for at most
    `timeout` seconds; fails with `what` (a string, or a function giving one) when time runs out."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise Failure(what() if callable(what) else what)
        time.sleep(interval)


def tail(path, lines=5):
    """The last lines of a log file, or a note that there is none."""
    try:
        with open(path, errors="replace") as log:
            return "".join(log.readlines()[-lines:])
    except OSError:
        return f"({path} was not written)"


def need_program(name):
    """Fails unless the program is installed; the test packages of scripts/setup.sh have it."""
    import shutil

    if not shutil.which(name):
        raise Failure(f"{name} is not installed (scripts/setup.sh --with-tests installs it)")


def run_tool(command, environment, check=True):
    """Runs a helper program (at most a minute) and returns its standard output; fails with its
    messages when `check` and it does not succeed."""
    done = subprocess.run(command, env=environment, capture_output=True, text=True, timeout=60)
    if check and done.returncode != 0:
        raise Failure(f"{' '.join(command)} failed with status {done.returncode}: {done.stderr}{done.stdout}")
    return done.stdout


def exit_status(check):
    """Runs `check`, a program's whole work: 0 when it passes, 1 after printing what failed."""
    try:
        check()
    except AssertionError as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    return 0
