"""The game as a player runs it, in one of the harness's displays, ended and collected at the end
of the `with`. Its standard output and error go to files of its own."""

import dataclasses
import os
import select
import signal
import subprocess
import tempfile
from pathlib import Path

from .tools import Tools
from .pictures import BLUE_BACKGROUND, FRAME, OPEN_CELL
from .waiting import Failure, wait_until

# The close tools' exit statuses besides 0.
OUTLIVED = 3   # the process outlived the time given
UNKNOWABLE = 4  # whether it ended cannot be told


@dataclasses.dataclass
class Closed:
    """How long the process, and its window where measured, outlived the close request (ms)."""
    process_ms: int
    window_ms: int | None = None

    @classmethod
    def printed_by_tool(cls, printed):
        """What a timed close tool printed: the process's milliseconds, then, with --window-time,
        the window's."""
        return cls(int(printed[0]), int(printed[1]) if len(printed) > 1 else None)


def environment_for(changes):
    """This process's environment with `changes` applied: a value of None takes the name away."""
    environment = dict(os.environ)
    for name, value in changes.items():
        if value is None:
            environment.pop(name, None)
        else:
            environment[name] = value
    return environment


class Game:
    """The program (the game's executable; `launcher` runs it through another, such as Wine)
    started in `display` (None: without any display), with the sound's environment, then
    `environment` (NAME: value, or None to take a name away), and `arguments`. It starts with
    SIGINT at its default, as from a terminal, or ignored (`sigint_ignored`) as a script's
    background job or a program under nohup has it."""

    def __init__(self, program, display=None, arguments=(), environment=None, sound=None,
                 work_dir=None, sigint_ignored=False, launcher=(), preexec=None):
        self.display = display
        self.work_dir = Path(tempfile.mkdtemp(prefix="game.", dir=work_dir))
        changes = {"DISPLAY": None, "WAYLAND_DISPLAY": None}
        if display is not None:
            changes.update(display.game_env())
        if sound is not None:
            changes.update(sound.env)
        changes.update(environment or {})
        self.command = [*launcher, program, *arguments]
        self.env = environment_for(changes)
        self.sigint = signal.SIG_IGN if sigint_ignored else signal.SIG_DFL
        self.preexec = preexec  # run in the child before the program starts (limits, say)
        self.process = None
        self.pidfd = None
        self.status = None

    @property
    def stdout_path(self):
        return self.work_dir / "stdout"

    @property
    def stderr_path(self):
        return self.work_dir / "stderr"

    def __enter__(self):
        sigint, preexec = self.sigint, self.preexec

        def before_start():
            signal.signal(signal.SIGINT, sigint)
            if preexec is not None:
                preexec()

        with open(self.stdout_path, "w") as out, open(self.stderr_path, "w") as err:
            self.process = subprocess.Popen(self.command, env=self.env, stdin=subprocess.DEVNULL,
                                            stdout=out, stderr=err,
                                            preexec_fn=before_start)
        self.pidfd = os.pidfd_open(self.process.pid)
        return self

    def __exit__(self, *exception):
        if self.status is None:
            self.process.kill()
            self.process.wait()
        os.close(self.pidfd)

    @property
    def pid(self):
        return self.process.pid

    def stdout(self):
        return self.stdout_path.read_text(errors="replace")

    def stderr(self):
        return self.stderr_path.read_text(errors="replace")

    def has_ended(self, timeout=0.0):
        """Whether the process has ended (gone, or a zombie not yet collected), waiting at most
        `timeout` seconds for it: its pidfd turns readable the moment its last thread has left."""
        poll = select.poll()
        poll.register(self.pidfd, select.POLLIN)
        return bool(poll.poll(max(0, int(timeout * 1000))))

    def wait_for_end(self, timeout=20.0, what="the close request"):
        """Waits for the game to end and returns its exit status (negative: the signal that
        ended it); fails if it is still running after `timeout` seconds."""
        if self.status is None:
            if not self.has_ended(timeout):
                raise Failure(f"the game was still running {timeout:g} s after {what}")
            self.status = self.process.wait()
        return self.status

    def ends_with_success(self, what, timeout=0.5):
        """Requires the game to end within `timeout` seconds of `what`, with status 0."""
        status = self.wait_for_end(timeout, what)
        if status != 0:
            raise Failure(f"exit status {status} after {what}: {self.stderr()}")

    def expect_running(self, when="during play"):
        if self.has_ended():
            raise Failure(f"the game ended {when}: {self.stderr()}")

    def expect_quiet(self):
        """A normal run writes nothing to standard error."""
        if self.stderr():
            raise Failure(f"unexpected output on standard error: {self.stderr()}")

    def wait_for_window(self, timeout=30):
        """The game's window once it is mapped."""
        def mapped():
            window = self.display.find_window(self.pid)
            if window is None and self.has_ended():
                raise Failure(f"the game ended before its window appeared: {self.stderr()}")
            return window

        state = lambda: subprocess.run(["ps", "-o", "stat=,wchan=", "-p", str(self.pid)],
                                       capture_output=True, text=True).stdout.strip()
        return wait_until(mapped, timeout, lambda: (
            f"no window titled Druvel appeared; the game is {state()}, the windows are:\n"
            f"{self.display.list_windows()}\nand its standard error says: {self.stderr()}"))

    def wait_for_pixel(self, point, colour, timeout):
        """Waits until the screen pixel at `point` shows `colour` (r, g, b)."""
        seen = []

        def shows():
            self.expect_running()
            seen[:] = [self.display.pixel(point)]
            return seen[0] == colour

        wait_until(shows, timeout, lambda: f"pixel at {point} is {seen[0] if seen else '?'}, expected {colour}")

    def wait_for_blue_room(self, timeout=30):
        """The window once it is mapped with a 675 x 675 client area and shows the Blue room at
        the centre of cell (7, 7) (waits up to `timeout` seconds for the window, 30 more for the
        room)."""
        window = self.wait_for_window(timeout)
        size = self.display.size(window)
        if size != (FRAME, FRAME):
            raise Failure(f"client area is {size[0]}x{size[1]}, not {FRAME}x{FRAME}")
        self.wait_for_pixel(self.open_cell(window), BLUE_BACKGROUND, 30)
        return window

    def open_cell(self, window):
        """The screen point at the centre of cell (7, 7) of the window, open in both rooms."""
        left, top = self.display.origin(window)
        return (left + OPEN_CELL[0], top + OPEN_CELL[1])

    def frame(self, window):
        """The window's 675 x 675 client area as the screen shows it."""
        return self.display.screenshot((FRAME, FRAME, *self.display.origin(window)))

    def request_close(self, window, patience=None, options=(), environment=None):
        """Sends the display's close request to the window and, with a patience (seconds), times
        the end of the process; returns the tool's status and what it printed."""
        tool = Tools.from_environment().need(self.display.close_tool)
        command = [tool, *self.display.close_options, *options, str(window)]
        if patience is not None:
            command += [str(round(patience * 1000)), str(self.pid)]
        done = subprocess.run(command, env={**self.display.tool_env, **(environment or {})},
                              capture_output=True, text=True, timeout=patience + 30 if patience else 60)
        return done.returncode, done.stdout.split()

    def close(self, window, patience=0.5, options=()):
        """Sends the close request and requires the game to be gone within `patience` seconds,
        with status 0; returns how long the process (and with --window-time the window) outlived
        the request."""
        status, printed = self.request_close(window, patience, options)
        if status == OUTLIVED:
            raise Failure(f"the game was still running {patience:g} s after the close request ({printed[0]} ms)")
        if status != 0:
            raise Failure(f"the close request failed with status {status} ({UNKNOWABLE}: whether the game "
                          f"ended cannot be told)")
        self.ends_with_success("a close request", timeout=5)
        return Closed.printed_by_tool(printed)

    def close_untimed(self, window):
        """Sends the close request and requires the game to end with status 0 (within 20 s)."""
        status, _ = self.request_close(window)
        if status != 0:
            raise Failure(f"could not send the close request (status {status})")
        self.ends_with_success("a close request", timeout=20)

    def signal(self, number):
        os.kill(self.pid, number)

    def threads_below_priority(self):
        """The game's threads that run below the priority it started with (the nice value of this
        process, which started it): a larger nice value, or the batch or idle policy, as "thread
        nice policy name" lines. Audio threads may run above it (SDL asks for that)."""
        started_with = os.getpriority(os.PRIO_PROCESS, 0)
        threads = subprocess.run(["ps", "-L", "-o", "tid=,ni=,cls=,comm=", "-p", str(self.pid)],
                                 capture_output=True, text=True).stdout.splitlines()
        lowered = []
        for line in threads:
            tid, nice, policy, *name = line.split()
            if (nice != "-" and int(nice) > started_with) or policy in ("B", "IDL"):
                lowered.append(line.strip())
        return lowered

    def expect_threads_at_game_priority(self):
        lowered = self.threads_below_priority()
        if lowered:
            raise Failure("threads of the game run below its priority (thread, nice, policy, name):\n"
                          + "\n".join(lowered))

    def resident_mib(self):
        for line in Path(f"/proc/{self.pid}/status").read_text().splitlines():
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
        return 0.0

    def processor_ticks(self):
        """The game's user and system time so far, every thread, in clock ticks."""
        fields = Path(f"/proc/{self.pid}/stat").read_text().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
