#!/usr/bin/env python3
"""Tells where the time of a game's end went, from a kernel trace of the end.

Usage: close_trace.py PID < trace

The trace is `perf script -F comm,tid,pid,time,event,trace` of a recording made with
`perf record -k CLOCK_MONOTONIC -a -e syscalls:sys_enter_exit_group -e sched:sched_process_exit
-e sched:sched_switch` around the end of the process PID. A process is gone only once every one of
its threads has left, and the last one out frees its memory and closes its files (the window's
connection among them), so what the end waits for is the thread that leaves last. Prints one line:
the thread that began the end (exit_group), the last thread out with its priority (the kernel's
100 to 139, nice -20 to 19), how long after exit_group it left and how long of that it waited for
a processor before it ran again, and the thread of the lowest priority.
"""
import re
import sys

LINE = re.compile(r"^\s*(?P<comm>.+?)\s+(?P<pid>-?\d+)/(?P<tid>-?\d+)\s+(?P<time>\d+\.\d+):\s+(?P<event>\S+):\s*(?P<trace>.*)$")
FIELD = re.compile(r"(\w+)=(\S+)")


def nice(prio):
    return prio - 120


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    pid = int(sys.argv[1])
    end_began = None  # (time, comm, tid) of the thread that called exit_group
    exits = []  # (time, comm, tid, prio) of each thread of the process
    switched_in = {}  # tid -> the first time it was given a processor after exit_group
    for line in sys.stdin:
        match = LINE.match(line)
        if not match:
            continue
        event, time = match["event"], float(match["time"])
        if event == "syscalls:sys_enter_exit_group" and int(match["pid"]) == pid and end_began is None:
            end_began = (time, match["comm"], int(match["tid"]))
        elif event == "sched:sched_process_exit" and int(match["pid"]) == pid:
            fields = dict(FIELD.findall(match["trace"]))
            exits.append((time, fields.get("comm", match["comm"]), int(match["tid"]), int(fields["prio"])))
        elif event == "sched:sched_switch" and end_began is not None:
            fields = dict(FIELD.findall(match["trace"]))
            switched_in.setdefault(int(fields["next_pid"]), time)
    if end_began is None:
        print(f"no exit_group of process {pid} in the trace (ended by a signal, or not traced)")
        return
    began, began_comm, began_tid = end_began
    left_after = [e for e in exits if e[0] >= began]
    if not left_after:
        print(f"exit_group by {began_comm} ({began_tid}), but no thread's exit was traced")
        return
    time, comm, tid, prio = max(left_after)
    waited = switched_in.get(tid, time) - began
    lowest = max(left_after, key=lambda e: e[3])
    print(
        f"exit_group by {began_comm} ({began_tid}); {len(left_after)} threads left after it; "
        f"last out {comm} ({tid}) at prio {prio} (nice {nice(prio)}), {1000 * (time - began):.1f} ms after "
        f"exit_group, {1000 * waited:.1f} ms of it waiting for a processor; lowest priority: "
        f"{lowest[1]} at nice {nice(lowest[3])}"
    )


if __name__ == "__main__":
    main()
