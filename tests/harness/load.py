"""Busy processors, as a player's machine is with a build or a video running beside the game."""

import contextlib
import subprocess


@contextlib.contextmanager
def load(count=2, seconds=600):
    """Keeps `count` spinning processes running inside the `with`; each also ends by itself after
    `seconds`, should the clean-up never come."""
    spinners = [subprocess.Popen(["timeout", str(seconds), "bash", "-c", "while :; do :; done"])
                for _ in range(count)]
    try:
        yield spinners
    finally:
        # SIGTERM, which timeout passes on to its spinning shell (a SIGKILL would leave it spinning).
        for spinner in spinners:
            spinner.terminate()
        for spinner in spinners:
            spinner.wait()
