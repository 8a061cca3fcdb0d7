"""Installing Debian packages: as root the missing ones are installed with apt-get; for anyone
else the exact command is printed and the run stops (as scripts/lib/packages.sh does for the
scripts that run before Python is there)."""
import os
import subprocess
from collections.abc import Iterable

from .console import Stop, run


def installed(package: str) -> bool:
    status = subprocess.run(["dpkg-query", "-W", "-f=${Status}", package], capture_output=True,
                            text=True).stdout
    return "install ok installed" in status


def as_root_or_explain(command: str, why: str) -> None:
    """Runs the shell command as root; for anyone else stops with why it is needed and the command."""
    if os.geteuid() != 0:
        raise Stop(f"{why}\nRun as root:\n  sudo sh -c '{command}'")
    run(["sh", "-c", command])


def install_missing(needed_by: str, packages: Iterable[str]) -> None:
    missing = [package for package in packages if not installed(package)]
    if not missing:
        return
    if os.geteuid() == 0:
        print(f"Installing: {' '.join(missing)}", flush=True)
    as_root_or_explain(
        "apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "
        + " ".join(missing),
        f"{needed_by} needs these packages: {' '.join(missing)}")
