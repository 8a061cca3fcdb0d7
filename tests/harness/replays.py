"""Replays: the committed ones, and where --check says a replay's run ends."""

import dataclasses
import subprocess
from pathlib import Path

from .tools import SOURCE_DIR
from .waiting import Failure

COMMITTED = SOURCE_DIR / "tests" / "replays"


def committed_replay(name):
    """The committed replay `name` (tests/replays/<name>.druvel-replay)."""
    return COMMITTED / f"{name}.druvel-replay"


def committed_replays():
    return sorted(COMMITTED.glob("*.druvel-replay"))


@dataclasses.dataclass(frozen=True)
class RunEnd:
    """Where a replay's run ends, as --check prints it."""
    steps: int
    room: str
    position: tuple[str, str]  # as printed: exact decimal forms of the two floats
    state: str                 # the state hash, 16 hexadecimal digits

    @classmethod
    def printed(cls, text):
        fields = dict(line.split(" ", 1) for line in text.strip().splitlines())
        return cls(int(fields["steps"]), fields["room"], tuple(fields["position"].split()), fields["state"])


def steps_so_far(replay):
    """How many steps the replay file says its run has taken: the count its recording game
    rewrites after every step (bytes 16 to 23, little-endian)."""
    with open(replay, "rb") as file:
        file.seek(16)
        return int.from_bytes(file.read(8), "little")


def run_check(game, replay, last_frame=None, launcher=(), environment=None):
    """`game --replay REPLAY --check [--last-frame PICTURE]`, finished: the CompletedProcess."""
    command = [*launcher, str(game), "--replay", str(replay), "--check"]
    if last_frame is not None:
        command += ["--last-frame", str(last_frame)]
    return subprocess.run(command, capture_output=True, text=True, timeout=300, env=environment,
                          stdin=subprocess.DEVNULL)


def check_replay(tools, replay, last_frame=None):
    """Where the replay's run ends by --check of the Linux game; a failure of --check fails."""
    done = run_check(tools.need("game"), replay, last_frame)
    if done.returncode != 0:
        raise Failure(f"--check of {replay} failed with status {done.returncode}: {done.stderr}")
    return RunEnd.printed(done.stdout)
