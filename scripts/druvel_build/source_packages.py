"""Debian's source packages of the game's libraries: which version each is (that of the installed
-dev package, or of the one apt would install), and fetching and unpacking one with Debian's
patches applied."""
import re
import shutil
import subprocess
from pathlib import Path

from debian.debian_support import Version

from .console import Failure, output
from .packages import installed


def installed_source(package: str) -> tuple[str, str]:
    """The source package and version of the installed binary package."""
    if not installed(package):
        raise Failure(f"{package} is not installed (scripts/setup.sh installs it)")
    name, version = output(["dpkg-query", "-W", "-f=${source:Package}=${source:Version}", package]).split("=", 1)
    return name, version


def candidate_source(package: str) -> tuple[str, str]:
    """The source package and version of the version of the binary package apt would install."""
    policy = output(["apt-cache", "policy", package])
    found = re.search(r"^ *Candidate: (.+)$", policy, re.MULTILINE)
    if not found or found[1] == "(none)":
        raise Failure(f"apt knows no version of {package} (run apt-get update)")
    version = found[1]
    fields = output(["apt-cache", "show", f"{package}={version}"])
    # Source: names the source package when it differs, and its version when that differs too.
    source = re.search(r"^Source: (.+)$", fields, re.MULTILINE)
    if not source:
        return package, version
    named = re.fullmatch(r"(\S+) \((.+)\)", source[1])
    return (named[1], named[2]) if named else (source[1], version)


def fetch_candidates(name: str, version: str) -> list[str]:
    """The version itself, then, should the archive no longer serve it (a security update replaced
    it), the Debian revisions of the same upstream version that it serves, newest first."""
    upstream = version.rsplit("-", 1)[0]
    listing = subprocess.run(["apt-cache", "showsrc", name], capture_output=True, text=True).stdout
    served = {line.removeprefix("Version: ") for line in listing.splitlines() if line.startswith("Version: ")}
    newest_first = sorted((v for v in served if v.startswith(f"{upstream}-") and v != version),
                          key=Version, reverse=True)
    return [version, *newest_first]


def fetch_source(work: Path, name: str, version: str) -> tuple[Path, str]:
    """Downloads and unpacks one source package into work/src; returns the tree and the version
    fetched."""
    log = work / "fetch.log"
    for candidate in fetch_candidates(name, version):
        source = work / "src"
        shutil.rmtree(source, ignore_errors=True)
        source.mkdir(parents=True)
        with log.open("w") as file:
            fetched = subprocess.run(["apt-get", "source", "-qq", f"{name}={candidate}"], cwd=source,
                                     stdout=file, stderr=subprocess.STDOUT).returncode == 0
        if fetched:
            if candidate != version:
                print(f"    the archive no longer has {name} {version}; built {candidate} instead", flush=True)
            tree = next(path for path in sorted(source.iterdir()) if path.is_dir())
            return tree, candidate
    print(log.read_text(errors="replace"))
    raise Failure(f"apt-get source {name}={version} failed")
