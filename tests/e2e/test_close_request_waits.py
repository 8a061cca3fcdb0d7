"""The close-request tool that the closing tests rely on times the end of a process truly: through
a pidfd, and through /proc where pidfd_open is unavailable (forced with
DRUVEL_CLOSE_REQUEST_NO_PIDFD). A process that ends while it waits (left a zombie, as a process
whose parent has not yet collected it is) ends the wait when it ends, not before; one that
outlives the time gives status 3; one already gone counts as ended at once. The request goes to
the root window, which ignores it."""

import contextlib
import subprocess
from pathlib import Path

import pytest

from harness import wait_until


@contextlib.contextmanager
def case_process(case, work_dir):
    """The process id to wait for in the named case, its processes ended afterwards."""
    started = []
    try:
        if case == "ends_as_zombie":
            # The parent execs a long sleep and never collects the short one: it stays a zombie.
            pid_file = Path(work_dir, "pid")
            started.append(subprocess.Popen(["bash", "-c", f"sleep 1 & echo $! >{pid_file}; exec sleep 10"]))
            yield int(wait_until(lambda: pid_file.exists() and pid_file.read_text().strip(), 1,
                                 "the zombie's parent wrote no process id", interval=0.01))
        elif case == "outlives":
            started.append(subprocess.Popen(["sleep", "10"]))
            yield started[0].pid
        else:
            gone = subprocess.Popen(["true"])
            gone.wait()
            yield gone.pid
    finally:
        for process in started:
            process.kill()
            process.wait()


# case, patience (ms), expected status, least and most milliseconds the wait may take (the zombie
# ends about a second after it starts, so an answer much sooner is a guess)
CASES = [
    ("ends_as_zombie", 3000, 0, 500, 2000),
    ("outlives", 300, 3, 250, 1000),
    ("gone", 2000, 0, 0, 200),
]


@pytest.fixture(scope="module")
def root_window(tmp_path_factory):
    from harness import x_server

    with x_server(tmp_path_factory.mktemp("x")) as server:
        yield server, server.root_window()


@pytest.mark.parametrize("way", ["pidfd", "proc"])
@pytest.mark.parametrize("case, patience, status, least, most", CASES, ids=[case[0] for case in CASES])
def test_close_request_times_the_end(root_window, tools, tmp_path, way, case, patience, status, least, most):
    server, root = root_window
    environment = dict(server.tool_env)
    if way == "proc":
        environment["DRUVEL_CLOSE_REQUEST_NO_PIDFD"] = "1"
    with case_process(case, tmp_path) as pid:
        done = subprocess.run([tools.need("x11_close_request"), str(root), str(patience), str(pid)],
                              env=environment, capture_output=True, text=True, timeout=30)
    took = int(done.stdout.split()[0])
    print(f"{way}, {case}: status {done.returncode} after {took} ms")
    assert done.returncode == status
    assert least <= took <= most
