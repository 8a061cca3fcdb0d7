#!/usr/bin/python3
"""The benchmarks of the whole game in its window, on the end-to-end harness (tests/harness):

    windowed.py compare [rounds]                 the game against the least its jobs need
    windowed.py video_drivers [rounds]           the game on x11, wayland and xwayland
    windowed.py cpu_per_second [rounds] [seconds]  processor time per second, with and without --vsync

bench/compare.sh, bench/video_drivers.sh and bench/cpu_per_second.sh are their entries (they build
the release programs and export the DRUVEL_* and BENCH_* variables) and tell what each measures.
Each figure is printed with its median and range over the rounds; per-round lines go to standard
error. Sound goes to SDL's dummy driver.
"""

import contextlib
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests"))

from harness import Game, Sway, Tools, Xvfb, differing_pixels, x_server  # noqa: E402
from harness.rooms import blue_room  # noqa: E402

QUIET = {"SDL_AUDIODRIVER": "dummy"}


def summary(numbers):
    """'median (min–max)' of the numbers."""
    return f"{statistics.median(numbers):.4g} ({min(numbers):.4g}–{max(numbers):.4g})"


def turned(kinds, round_number):
    """The kinds in the order round `round_number` runs them: each round starts one further on."""
    return [kinds[(round_number + i) % len(kinds)] for i in range(len(kinds))]


class Counts:
    """The probes' counts file: frames presented, seconds since the first, and (with the malloc
    probe) heap allocations."""

    def __init__(self, work_dir):
        self.path = Path(work_dir, "counts")
        self.path.unlink(missing_ok=True)

    def read(self):
        return [float(field) for field in self.path.read_text().split()]


def rate(before, after, field):
    """The change of count `field` per second between two readings (0 where no time passed)."""
    seconds = after[1] - before[1]
    return (after[field] - before[field]) / seconds if seconds > 0 else 0.0


def steady_rates(program, arguments, display, preload, work_dir):
    """Frames per second and allocations per second of a program in steady state: the probes'
    counts two seconds after its window appeared and five seconds later."""
    counts = Counts(work_dir)
    environment = {**QUIET, "LD_PRELOAD": preload, "PRESENT_PROBE_COUNT_FILE": str(counts.path)}
    with Game(program, display, arguments, environment=environment, work_dir=work_dir) as game:
        game.wait_for_window()
        time.sleep(2)
        before = counts.read()
        time.sleep(5)
        after = counts.read()
    return round(rate(before, after, 0), 1), round(rate(before, after, 2))


def compare(tools, work_dir, rounds=5):
    minimal, first_frame = os.environ["BENCH_MINIMAL_GL"], os.environ["BENCH_FIRST_FRAME"]
    preload = f"{os.environ['BENCH_MALLOC_PROBE']}:{tools.need('present_probe')}"
    programs = {"game": (tools.need("game"), (), ()), "minimal": (minimal, ("atlas",), ("quads",))}
    results = {}
    with x_server(work_dir) as display:
        # The first GL client of a fresh server is several times slower than later ones.
        with Game(minimal, display, ("quads",), environment=QUIET, work_dir=work_dir):
            time.sleep(2)
        for round_number in range(1, rounds + 1):
            for who in (["game", "minimal"] if round_number % 2 else ["minimal", "game"]):
                program, start_arguments, steady_arguments = programs[who]
                started = subprocess.run([first_frame, program, *start_arguments], capture_output=True, text=True,
                                         env={**display.tool_env, **QUIET}, check=True, timeout=120)
                ms, kib = (float(field) for field in started.stdout.split())
                fps, allocs = steady_rates(program, steady_arguments, display, preload, work_dir)
                results[round_number, who] = (ms, kib, fps, allocs)
                print(f"round {round_number}, {who}: start-up {ms:g} ms, peak {int(kib // 1024)} MiB, "
                      f"{fps} frames/s, {allocs} allocations/s", file=sys.stderr)

    def column(who, index, scale=1.0):
        return [results[r, who][index] / scale for r in range(1, rounds + 1)]

    def against(index, difference, scale=1.0):
        game, least = column("game", index, scale), column("minimal", index, scale)
        return [g - m if difference else g / m for g, m in zip(game, least)]

    row = "{:<34} {:<26} {:<26} {}"
    print()
    print(row.format("figure", "game", "least the job needs", "game against it"))
    print(row.format("start-up to first frame (ms)", summary(column("game", 0)), summary(column("minimal", 0)),
                     f"{summary(against(0, False))}×"))
    print(row.format("peak resident memory (MiB)", summary(column("game", 1, 1024)),
                     summary(column("minimal", 1, 1024)), f"+{summary(against(1, True, 1024))} MiB"))
    print(row.format("frames per second", summary(column("game", 2)), summary(column("minimal", 2)),
                     f"{summary(against(2, False))}×"))
    print(row.format("heap allocations per second", summary(column("game", 3)), summary(column("minimal", 3)),
                     f"+{summary(against(3, True))}/s"))
    print()
    print(f"Decoding and mixing (Google Benchmark, {rounds} repetitions):", flush=True)
    subprocess.run([os.environ["BENCH_MIX_BENCH"], f"--benchmark_repetitions={rounds}",
                    "--benchmark_report_aggregates_only=true", "--benchmark_filter=Decode|Mix"], check=True)


def measured_run(tools, display, work_dir, arguments=(), reference=None, hide=None, seconds=5):
    """One run of the game with the present probe: the Blue room, then (hidden by `hide` if given)
    a stretch of `seconds` over which its frames and processor time are counted, then the close
    request, which must end it within half a second. Returns frames per second, processor
    milliseconds per second, the pixels differing from `reference` and the close's milliseconds."""
    counts = Counts(work_dir)
    environment = {**QUIET, "LD_PRELOAD": tools.need("present_probe"), "PRESENT_PROBE_COUNT_FILE": str(counts.path)}
    with Game(tools.need("game"), display, arguments, environment=environment, work_dir=work_dir) as game:
        window = game.wait_for_blue_room(30)
        differing = None
        if reference is not None:
            time.sleep(1)
            differing = differing_pixels(reference, game.frame(window))
        if hide is not None:
            hide(window)
        time.sleep(1 if reference is not None else 2)
        before, ticks_before, wall_before = counts.read(), game.processor_ticks(), time.monotonic()
        time.sleep(seconds)
        ticks_after, wall_after, after = game.processor_ticks(), time.monotonic(), counts.read()
        closed = game.close(window)
    processor_ms = 1000 * (ticks_after - ticks_before) / os.sysconf("SC_CLK_TCK") / (wall_after - wall_before)
    return round(rate(before, after, 0), 1), round(processor_ms, 1), differing, closed.process_ms


def video_drivers(tools, work_dir, rounds=5):
    screen = (1920, 1080)
    drivers = ["x11", "wayland", "xwayland"]
    with Xvfb(work_dir, screen) as xvfb, Sway(work_dir, tools.need("wayland_pointer"), screen) as sway:
        reference = blue_room(tools.need("game"), xvfb, work_dir)
        displays = {"x11": xvfb, "wayland": sway, "xwayland": sway.xwayland()}
        # A first game on each, so that no driver pays for a cold server.
        for driver in drivers:
            measured_run(tools, displays[driver], work_dir, reference=reference)
        results = {}
        for round_number in range(1, rounds + 1):
            for driver in turned(drivers, round_number):
                fps, _, differing, took = measured_run(tools, displays[driver], work_dir, reference=reference)
                results[round_number, driver] = (fps, differing, took)
                print(f"round {round_number}, {driver}: {fps} frames/s, {differing} pixels differ, closed in {took} ms",
                      file=sys.stderr)

    def column(driver, index):
        return [results[r, driver][index] for r in range(1, rounds + 1)]

    def ratio(driver, base):
        return [a / b for a, b in zip(column(driver, 0), column(base, 0))]

    row = "{:<10} {:<24} {:<24} {:<18} {}"
    print()
    print(row.format("driver", "frames per second", "against x11 in Xvfb", "pixels differing", "close (ms)"))
    for driver in drivers:
        print(row.format(driver, summary(column(driver, 0)), summary(ratio(driver, "x11")),
                         summary(column(driver, 1)), summary(column(driver, 2))))
    print(f"under sway, native Wayland against Xwayland: {summary(ratio('wayland', 'xwayland'))} times the frames")


def cpu_rounds(tools, work_dir, system, display, hide, rounds, seconds):
    """The rounds of default, vsync and hidden games on one window system, and their table."""
    kinds = ["default", "vsync", "hidden"]

    def run(kind):
        return measured_run(tools, display, work_dir, () if kind == "default" else ("--vsync",),
                            hide=hide if kind == "hidden" else None, seconds=seconds)

    # A first game, so that no kind pays for a cold server.
    run("vsync")
    results = {}
    for round_number in range(1, rounds + 1):
        for kind in turned(kinds, round_number):
            fps, processor_ms, _, took = run(kind)
            results[round_number, kind] = (processor_ms, fps, took)
            print(f"{system} round {round_number}, {kind}: {processor_ms} ms of processor time per second, "
                  f"{fps} frames/s, closed in {took} ms", file=sys.stderr)

    def column(kind, index, scale=1.0):
        return [results[r, kind][index] / scale for r in range(1, rounds + 1)]

    row = "  {:<10} {:<26} {:<24} {}"
    print()
    print(f"{system}: processor time per second of play (ms), median (range) of {rounds} rounds of {seconds} s")
    print(row.format("kind", "processor ms per second", "frames per second", "close (ms)"))
    for kind in kinds:
        print(row.format(kind, summary(column(kind, 0)), summary(column(kind, 1)), summary(column(kind, 2))))
    vsync_against_default = [v / d for v, d in zip(column("vsync", 0), column("default", 0))]
    print(f"  vsync against default, round by round: {summary(vsync_against_default)}×")
    print(f"  hidden vsync game: {summary(column('hidden', 0, 10))} % of one processor")


def cpu_per_second(tools, work_dir, rounds=5, seconds=10):
    with x_server(work_dir) as display:
        unmap = lambda window: display.run("xdotool", "windowunmap", "--sync", str(window))
        cpu_rounds(tools, work_dir, "x11", display, unmap, rounds, seconds)
    if os.environ.get("BENCH_SWAY", "0") == "1":
        # Hidden under sway: the window's workspace is not shown; SDL 2.26 tells a Wayland game
        # nothing of that.
        with Sway(work_dir, tools.need("wayland_pointer")) as sway:
            leave = lambda window: sway.command(f"[con_id={window}] move container to workspace hidden")
            cpu_rounds(tools, work_dir, "sway", sway, leave, rounds, seconds)


BENCHMARKS = {"compare": compare, "video_drivers": video_drivers, "cpu_per_second": cpu_per_second}

if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1] not in BENCHMARKS:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    with tempfile.TemporaryDirectory() as scratch, contextlib.suppress(KeyboardInterrupt):
        BENCHMARKS[sys.argv[1]](Tools.from_environment(), scratch, *(int(value) for value in sys.argv[2:]))
