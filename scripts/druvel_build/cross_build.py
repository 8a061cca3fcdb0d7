"""What the Windows and the web builds do before building the game: apt's deb-src entries, the
packages (the Linux build's, which fix the library versions, and the target's own), and the
libraries from the cache."""
from dataclasses import dataclass
from pathlib import Path

from . import apt_sources, library_cache, packages
from .console import JOBS, Stages, run
from .recipes import Target


@dataclass(frozen=True)
class CrossBuild:
    script: str          # the command, for messages (windows.sh)
    needed_by: str       # what needs the packages and sources, for messages ("The Windows build")
    target: Target
    packages: tuple[str, ...]


def prepare(build: CrossBuild, stages: Stages, add_source_entries: bool) -> Path:
    """Returns the prefix of the target's libraries."""
    with stages.stage("deb-src entries"):
        packages.install_missing(build.needed_by, ["python3-debian"])
        apt_sources.enable_source_entries(build.script, build.needed_by, add_source_entries)
    with stages.stage("packages"):
        run(["scripts/setup.sh"])
        packages.install_missing(build.needed_by, build.packages)
    with stages.stage("libraries"):
        return library_cache.build_libraries(build.target, Path.cwd(), JOBS)
