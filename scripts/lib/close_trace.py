#!/usr/bin/env python3
"""Tells where the time of a game's end went, from a kernel trace of the end.

Usage: close_trace.py PID < trace

The trace is `perf script -F comm,tid,pid,time,event,trace` of a recording made with
`perf record -k CLOCK_MONOTONIC -a -e syscalls:sys_enter_exit_group -e sched:sched_process_exit
-e sched:sched_switch` around the end of the process PID. A process is gone only once every one of
its threads has left, and the last one out frees its memory and closes its files (the window's
connection among them), so the end waits for the thread that leaves last. A thread has left when
it gives up its processor for the last time, dead; until then it may be preempted again and again.

Prints one line: the thread that began the end (exit_group), the last thread out with its priority
(the kernel's 100 to 139, that is nice -20 to 19), how long after exit_group it left, and how much
of that it spent waiting, runnable, for a processor; then the thread of the lowest priority.
"""
import re
import sys

LINE = re.compile(
    r"^\s*(?P<comm>.+?)\s+(?P<pid>-?\d+)/(?P<tid>-?\d+)\s+(?P<time>\d+\.\d+):\s+(?P<event>\S+):\s*(?P<trace>.*)$"
)
FIELD = re.compile(r"(\w+)=(\S+)")


def nice(prio):
    return prio - 120


class Thread:
    def __init__(self, name, prio):
        self.name = name
        self.prio = prio
        self.left = None  # when it gave up its processor dead
        self.waiting_since = None  # when it was last preempted while runnable, or the end began
        self.waited = 0.0  # seconds runnable without a processor after the end began


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    pid = int(sys.argv[1])
    began = None  # (time, name, tid) of the exit_group call
    threads = {}  # tid -> Thread, from each thread's exit event
    switches = []  # every switch after the end began: (time, prev tid, prev state, next tid)
    for line in sys.stdin:
        match = LINE.match(line)
        if not match:
            continue
        event, time = match["event"], float(match["time"])
        fields = dict(FIELD.findall(match["trace"]))
        if event == "syscalls:sys_enter_exit_group" and int(match["pid"]) == pid and began is None:
            began = (time, match["comm"], int(match["tid"]))
        elif event == "sched:sched_process_exit" and int(match["pid"]) == pid:
            threads[int(fields["pid"])] = Thread(fields.get("comm", match["comm"]), int(fields["prio"]))
        elif event == "sched:sched_switch" and began is not None:
            switches.append((time, int(fields["prev_pid"]), fields["prev_state"], int(fields["next_pid"])))
    if began is None:
        print(f"no exit_group of process {pid} in the trace (ended by a signal, or not traced)")
        return
    start, began_name, began_tid = began
    for thread in threads.values():
        thread.waiting_since = start
    for time, previous, state, following in switches:
        if previous in threads:
            thread = threads[previous]
            if state[0] in "XZ":
                thread.left = time
            elif state[0] == "R":
                thread.waiting_since = time
        if following in threads:
            thread = threads[following]
            if thread.waiting_since is not None:
                thread.waited += time - thread.waiting_since
                thread.waiting_since = None
    left = [(t.left, tid, t) for tid, t in threads.items() if t.left is not None]
    if not left:
        print(f"exit_group by {began_name} ({began_tid}), but no thread's end was traced")
        return
    time, tid, last = max(left)
    lowest = max(threads.values(), key=lambda t: t.prio)
    print(
        f"exit_group by {began_name} ({began_tid}); last of {len(threads)} threads out: {last.name} ({tid}) "
        f"at prio {last.prio} (nice {nice(last.prio)}), {1000 * (time - start):.1f} ms after exit_group, "
        f"{1000 * last.waited:.1f} ms of it waiting for a processor; lowest priority: {lowest.name} at "
        f"nice {nice(lowest.prio)}"
    )


if __name__ == "__main__":
    main()
