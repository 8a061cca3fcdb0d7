"""The cache of the libraries built for another system (scripts/windows.sh, scripts/web.sh), one
scheme for every target: ~/.cache/druvel/<target>/<key> (or $DRUVEL_CACHE/<target>/<key>), where
the key is a hash of the libraries' versions, the compiler's version, the toolchain file and the
target's recipe description. Each library that is done leaves a stamp, so an interrupted run goes
on where it stopped; one run at a time holds a target's cache."""
import fcntl
import hashlib
import json
import os
import shutil
import tempfile
import time
from collections.abc import Iterable, Iterator
from contextlib import contextmanager
from pathlib import Path

from . import recipes, source_packages
from .console import Failure, note, output, run, step
from .recipes import Build, Library, Target

LOCK_WAIT_SECONDS = 3600


def cache_root(target: Target) -> Path:
    """The folder that holds one prefix per key for the target."""
    base = os.environ.get("DRUVEL_CACHE") or Path(os.environ.get("XDG_CACHE_HOME") or Path.home() / ".cache") / "druvel"
    return Path(base) / target.name


def library_versions(libraries: Iterable[Library]) -> dict[str, str]:
    """Source package -> version, in build order."""
    versions = {}
    for library in libraries:
        find = source_packages.installed_source if library.installed else source_packages.candidate_source
        name, version = find(library.package)
        if name != library.source:
            raise Failure(f"{library.package} is built from {name}, not {library.source}")
        versions[name] = version
    return versions


def recipe_description(libraries: Iterable[Library], target: Target) -> str:
    """What the target's libraries are built by: each library's packages, its step for the target
    with its options, and that step's code."""
    return json.dumps([[library.source, library.package, library.installed,
                        repr(library.steps[target.name]), recipes.step_code(type(library.steps[target.name]))]
                       for library in libraries])


def compiler_identity(target: Target) -> str:
    """The compiler's first line of --version and its package's version."""
    # The whole answer is read: closing the pipe early could fail emcc's write.
    first_line = output([target.compiler, "--version"]).splitlines()[0]
    package_version = output(["dpkg-query", "-W", "-f=${Version}", target.compiler_package])
    return f"{first_line}\n{package_version}"


def cache_key(versions: dict[str, str], compiler: str, toolchain: str, recipe: str) -> str:
    record = json.dumps({"versions": versions, "compiler": compiler, "toolchain": toolchain,
                         "recipe": recipe}, sort_keys=True)
    return hashlib.sha256(record.encode()).hexdigest()[:16]


@contextmanager
def locked(root: Path) -> Iterator[None]:
    with (root / ".lock").open("w") as lock:
        deadline = time.monotonic() + LOCK_WAIT_SECONDS
        while True:
            try:
                fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                break
            except BlockingIOError:
                if time.monotonic() > deadline:
                    raise Failure(f"another build holds {root / '.lock'}") from None
                time.sleep(1)
        yield


def build_libraries(target: Target, source_dir: Path, jobs: int,
                    libraries: tuple[Library, ...] = recipes.LIBRARIES) -> Path:
    """Builds every library not yet in the cache into its prefix, which it returns and exports as
    the target's variable, through which the build's CMake toolchain file finds the libraries."""
    root = cache_root(target)
    root.mkdir(parents=True, exist_ok=True)
    versions = library_versions(libraries)
    toolchain = source_dir / target.toolchain
    key = cache_key(versions, compiler_identity(target), toolchain.read_text(),
                    recipe_description(libraries, target))
    prefix = root / key
    os.environ[target.prefix_variable] = str(prefix)
    with locked(root):
        # Holding the lock, any scratch folder here is left from a run that was killed.
        for scratch in root.glob("work.*"):
            shutil.rmtree(scratch)
        stamps = prefix / "stamps"
        stamps.mkdir(parents=True, exist_ok=True)
        (prefix / "versions.txt").write_text("".join(f"{name}={version}\n" for name, version in versions.items()))
        for library in libraries:
            if (stamps / library.source).exists():
                continue
            version = versions[library.source]
            step(f"building {library.source}={version} {target.words}")
            started = time.monotonic()
            with tempfile.TemporaryDirectory(prefix="work.", dir=root) as work:
                tree, fetched = source_packages.fetch_source(Path(work), library.source, version)
                library.steps[target.name](Build(tree, prefix, toolchain, jobs))
            (stamps / library.source).write_text(f"{library.source}={fetched}\n")
            note(f"{library.source}: {time.monotonic() - started:.0f} s")
    step(f"libraries: {prefix}")
    return prefix


def configure_for_libraries(preset: str, prefix: Path) -> None:
    """Configures the build folder of the CMake preset (build/<preset>) for the libraries in the
    prefix. CMake keeps the libraries it found in the folder's cache, so the folder records the
    prefix it was configured with (library-prefix.txt), and a new prefix (another key) configures
    it afresh; otherwise the game would go on linking the old libraries."""
    folder = Path("build") / preset
    record = folder / "library-prefix.txt"
    fresh = []
    if (folder / "CMakeCache.txt").exists() and (not record.exists() or record.read_text().strip() != str(prefix)):
        note(f"configuring {folder} afresh for the libraries in {prefix}")
        fresh = ["--fresh"]
    run(["cmake", "--preset", preset, *fresh], quiet=True)
    record.write_text(f"{prefix}\n")
