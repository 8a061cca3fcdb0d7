"""Long reliability runs of the game (scripts/reliability.sh is their entry, and its header tells
the options):

    close [tries] [NAME=value...]   tries of play and a close request, each in a fresh window
                                    system, with the median, 90th percentile and largest time the
                                    process and the window outlived the request
    soak [minutes] [NAME=value...]  random play; every 10 s the resident memory and the frames
                                    presented so far; a close request at the end

NAME=value pairs go into the game's environment. The settings come from the environment:
E2E_X_SERVER, E2E_COMPOSITOR, E2E_SOUND, E2E_WINDOW_MANAGER, E2E_TRACE, DRUVEL_LOAD, and the
DRUVEL_* tools. Reports go to a new folder under ${TMPDIR:-/tmp}, named at the end.
"""

import contextlib
import os
import random
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from .game import OUTLIVED, Closed, Game
from .load import load
from .pictures import speaker_point
from .sound import Sound
from .sway import Sway
from .tools import SOURCE_DIR, Tools
from .waiting import Failure
from .x11 import Openbox, x_server

CLOSE_PATIENCE = 10  # seconds a close may take before the try counts as hung
LATE_MS = 500        # a close later than this counts as late
SECONDS_PER_TRY = 60  # how long the busy processes last at most, per try


def spread(numbers):
    """'median / 90th percentile / largest' of the numbers, or '-' for none."""
    ordered = sorted(numbers)
    if not ordered:
        return "-"
    count = len(ordered)
    return f"{ordered[(count + 1) // 2 - 1]} / {ordered[(count * 9 + 9) // 10 - 1]} / {ordered[-1]}"


class Report:
    """The report folder, and the list of tries printed and kept in it."""

    def __init__(self):
        self.folder = Path(tempfile.mkdtemp(prefix="druvel-reliability.", dir=os.environ.get("TMPDIR", "/tmp")))

    def record(self, line):
        print(line, flush=True)
        with open(self.folder / "tries.txt", "a") as tries:
            tries.write(line + "\n")

    def backtraces(self, game, name):
        """The game's threads' backtraces into the report folder, where gdb is installed."""
        path = self.folder / name
        try:
            done = subprocess.run(["gdb", "-p", str(game.pid), "-batch", "-ex", "thread apply all bt"],
                                  capture_output=True, text=True, timeout=60)
            path.write_text(done.stdout + done.stderr)
        except FileNotFoundError:
            path.write_text("gdb is not installed: no backtraces\n")
        except subprocess.TimeoutExpired:
            path.write_text("gdb took longer than 60 s\n")
        return path


class Trace:
    """A kernel trace of one try (perf, on every processor: exit_group, each thread's exit, and
    every switch of a processor to another thread), which scripts/lib/close_trace.py explains:
    the last thread out, its priority, and how long it waited for a processor."""

    def __init__(self, work_dir):
        self.data = Path(work_dir, "perf.data")
        self.process = None

    def __enter__(self):
        # perf reads the kernel's trace points through tracefs, which a minimal system may not mount.
        if not Path("/sys/kernel/tracing/events").is_dir() and subprocess.run(
                ["mount", "-t", "tracefs", "nodev", "/sys/kernel/tracing"]).returncode != 0:
            raise Failure("tracefs is not mounted at /sys/kernel/tracing, and mounting it needs root")
        with open(self.data.with_suffix(".log"), "w") as log:
            self.process = subprocess.Popen(
                ["perf", "record", "-q", "-m", "512", "-k", "CLOCK_MONOTONIC", "-a",
                 "-e", "syscalls:sys_enter_exit_group", "-e", "sched:sched_process_exit",
                 "-e", "sched:sched_switch", "-o", str(self.data)], stdout=log, stderr=subprocess.STDOUT)
        return self

    def stop(self, game):
        """Stops the trace once the game has ended (or after 10 s)."""
        game.has_ended(10)
        self._end_recording()

    def _end_recording(self):
        if self.process is not None:
            self.process.send_signal(2)
            self.process.wait()
            self.process = None

    def explain(self, pid):
        script = subprocess.run(["perf", "script", "-i", str(self.data), "-F", "comm,tid,pid,time,event,trace"],
                                capture_output=True, text=True)
        return subprocess.run([sys.executable, str(SOURCE_DIR / "scripts" / "lib" / "close_trace.py"), str(pid)],
                              input=script.stdout, capture_output=True, text=True).stdout.strip()

    def __exit__(self, *exception):
        self._end_recording()


def window_system(tools, work_dir):
    """A fresh X server, or with E2E_COMPOSITOR=sway a fresh sway."""
    if os.environ.get("E2E_COMPOSITOR") == "sway":
        return Sway(work_dir, tools.need("wayland_pointer"))
    return x_server(work_dir)


def close_tries(tools, tries, environment):
    report = Report()
    sound_kind = os.environ.get("E2E_SOUND", "none")
    window_manager = os.environ.get("E2E_WINDOW_MANAGER", "")
    tracing = bool(os.environ.get("E2E_TRACE"))
    ended = late = windowless = 0
    process_times, window_times = [], []
    with tempfile.TemporaryDirectory() as work_dir, load(int(os.environ.get("DRUVEL_LOAD", "2")),
                                                         tries * SECONDS_PER_TRY):
        for attempt in range(1, tries + 1):
            with contextlib.ExitStack() as stack:
                display = stack.enter_context(window_system(tools, work_dir))
                if window_manager == "openbox":
                    stack.enter_context(Openbox(display))
                sound = stack.enter_context(Sound(sound_kind, work_dir))
                trace = stack.enter_context(Trace(work_dir)) if tracing else None
                game = stack.enter_context(Game(tools.need("game"), display, sound=sound,
                                                environment=environment, work_dir=work_dir))
                try:
                    window = game.wait_for_window(30)
                except Failure as missing:
                    windowless += 1
                    details = report.folder / f"try-{attempt}-no-window.txt"
                    state = subprocess.run(["ps", "-o", "pid=,stat=,wchan:32=,etime=,args=", "-p", str(game.pid)],
                                           capture_output=True, text=True).stdout or "(ended)\n"
                    details.write_text(f"== what the wait for the window saw\n{missing}\n== the game's process\n"
                                       f"{state}== the game's standard error\n{game.stderr()}")
                    if not game.has_ended():
                        report.backtraces(game, f"try-{attempt}-backtraces.txt")
                    report.record(f"try {attempt}: no window appeared (details in {details})")
                    continue
                options = [] if isinstance(display, Sway) else ["--window-time"]
                with display.playing(window):
                    status, printed = game.request_close(window, CLOSE_PATIENCE, options)
                if trace:
                    trace.stop(game)
                if status != 0:
                    late += 1
                    path = report.backtraces(game, f"try-{attempt}-backtraces.txt")
                    what = "still running 10 s after the close request" if status == OUTLIVED else \
                        f"the close request failed with status {status}"
                    report.record(f"try {attempt}: {what} (backtraces in {path})")
                    continue
                closed = Closed.printed_by_tool(printed)
                process_ms = closed.process_ms
                exit_status = game.wait_for_end(20)
                process_times.append(process_ms)
                if closed.window_ms is not None:
                    window_times.append(closed.window_ms)
                window_text = closed.window_ms if closed.window_ms is not None else "?"
                if exit_status != 0:
                    late += 1
                    report.record(f"try {attempt}: ended with status {exit_status}")
                elif process_ms > LATE_MS:
                    late += 1
                    report.record(f"try {attempt}: ended late, {process_ms} ms after the close request "
                                  f"(window gone after {window_text} ms)")
                    if trace:
                        (report.folder / f"try-{attempt}-perf.data").write_bytes(trace.data.read_bytes())
                else:
                    ended += 1
                    report.record(f"try {attempt}: ended {process_ms} ms after the close request "
                                  f"(window gone after {window_text} ms)")
                if trace:
                    report.record(f"  {trace.explain(game.pid)}")
    report.record(f"sound: {sound_kind}; window manager: {window_manager or 'none'}")
    report.record(f"process gone, ms (median / 90th percentile / largest): {spread(process_times)}")
    if os.environ.get("E2E_COMPOSITOR") != "sway":
        report.record(f"window gone, ms (median / 90th percentile / largest): {spread(window_times)}")
    report.record(f"ended within half a second with status 0: {ended} of {tries}; late or failed: {late}; "
                  f"no window: {windowless}")
    print(f"reports: {report.folder}")
    return 0 if late == 0 and windowless == 0 else 1


def soak(tools, minutes, environment):
    """Random play (keys held for random times, clicks on the speaker) with sound on SDL's disk
    driver; every 10 s the resident memory and the frames presented so far; at the end a close
    request that must end the game with status 0."""
    with tempfile.TemporaryDirectory() as work_dir, x_server(work_dir) as display:
        frames = Path(work_dir, "frames")
        game_environment = {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": "/dev/null",
                            "LD_PRELOAD": tools.need("present_probe"), "PRESENT_PROBE_COUNT_FILE": str(frames),
                            **environment}
        with Game(tools.need("game"), display, environment=game_environment, work_dir=work_dir) as game:
            window = game.wait_for_window()
            speaker = speaker_point(display.origin(window))
            display.focus(window)
            counted = lambda: frames.read_text().split()[0] if frames.exists() else "0"
            start = time.monotonic()
            next_report = start
            print("seconds resident_MiB frames", flush=True)
            while time.monotonic() < start + minutes * 60:
                if time.monotonic() >= next_report:
                    print(f"{int(time.monotonic() - start)} {game.resident_mib():.1f} {counted()}", flush=True)
                    next_report += 10
                game.expect_running()
                if random.randrange(6) == 0:
                    display.click(*speaker)
                else:
                    with display.hold(random.choice(["a", "d", "w", "space"])):
                        time.sleep(random.randrange(100) / 100)
            print(f"{int(time.monotonic() - start)} {game.resident_mib():.1f} {counted()}")
            closed = game.close(window)
            print(f"soak ended: closed {closed.process_ms} ms after the request, status 0")
    return 0


def main(arguments):
    if not arguments or arguments[0] not in ("close", "soak"):
        print(__doc__, file=sys.stderr)
        return 2
    mode, rest = arguments[0], arguments[1:]
    count = int(rest.pop(0)) if rest and "=" not in rest[0] else (100 if mode == "close" else 30)
    environment = dict(pair.split("=", 1) for pair in rest)
    tools = Tools.from_environment()
    return close_tries(tools, count, environment) if mode == "close" else soak(tools, count, environment)
