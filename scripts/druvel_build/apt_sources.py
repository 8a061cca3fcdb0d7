"""apt's deb-src entries for the Debian and Ubuntu archives it installs from, which the libraries'
source packages come through.

apt itself says which archives it knows (`apt-get indextargets`: every enabled entry of either
format, in every file it reads); for every archive, suite and component of a deb entry that no
deb-src entry has yet, a one-line deb-src entry is missing, grouped as the deb entries are and with
the deb entry's signed-by key, which apt requires to be the same for both. Debug symbol archives
have no sources and are left out. Entries are added only when asked (`--add-source-entries`), and
only those that no file has yet, so a second run adds nothing. APT_CONFIG, as for apt itself,
points at another configuration."""
import os
import subprocess
from collections.abc import Iterator
from pathlib import Path

from debian.deb822 import Deb822

from .console import Failure, Stop, output, run, step
from .packages import as_root_or_explain

# Where entries are added.
ADDED_SOURCES = Path("/etc/apt/sources.list.d/druvel-sources.list")


def index_targets() -> Iterator[Deb822]:
    # Every target of every entry, whether or not its index has been downloaded yet.
    listing = output(["apt-get", "indextargets", "--no-release-info"])
    return Deb822.iter_paragraphs(listing.splitlines(), use_apt_pkg=False)


def entry_options(sources_entry: str) -> str:
    """The options to copy from the entry at `file:line` (one-line format) or `file:stanza`
    (deb822): a one-line entry's bracketed options as written, a deb822 stanza's Signed-By when it
    names a key file (a key written inline cannot go on one line)."""
    path, number = sources_entry.rsplit(":", 1)
    with open(path, encoding="utf-8") as file:
        if path.endswith(".sources"):
            stanzas = list(Deb822.iter_paragraphs(file, use_apt_pkg=False))
            signed_by = stanzas[int(number) - 1].get("Signed-By", "").strip()
            return f"[signed-by={signed_by}] " if signed_by.startswith("/") else ""
        line = file.read().splitlines()[int(number) - 1].split("#", 1)[0]
        if "[" in line and "]" in line:
            return line[line.index("["):line.index("]") + 1] + " "
        return ""


def missing_entries() -> Iterator[str]:
    """The deb-src entries apt lacks, one-line format."""
    wanted = {}  # (options, archive, suite) -> its components, in the order apt lists them
    have = set()
    for target in index_targets():
        archive = target["Repo-URI"].rstrip("/")
        key = (archive, target["Release"], target.get("Component", ""))
        if target["Target-Of"] == "deb-src":
            have.add(key)
        elif (target["Target-Of"] == "deb" and target["Identifier"] == "Packages"
              and ("debian" in archive or "ubuntu" in archive) and not archive.endswith("-debug")):
            group = (entry_options(target["Sourcesentry"]), archive, target["Release"])
            components = wanted.setdefault(group, [])
            if key[2] not in components:
                components.append(key[2])
    for (options, archive, suite), components in wanted.items():
        lacking = [c for c in components if (archive, suite, c) not in have]
        if lacking:
            yield " ".join(["deb-src", options + archive, suite] + [c for c in lacking if c])


def source_index_present() -> bool:
    listing = subprocess.run(["apt-cache", "showsrc", "zlib"], capture_output=True, text=True).stdout
    return any(line.startswith("Version:") for line in listing.splitlines())


def indented(lines: list[str]) -> str:
    return "\n".join(f"    {line}" for line in lines)


def enable_source_entries(script: str, needed_by: str, add: bool) -> None:
    """Makes sure apt can fetch Debian's source packages. Without `add`, what would be added is
    printed and the run stops before anything else is installed."""
    missing = list(missing_entries())
    if not missing:
        if source_index_present():
            return
        step("reading the source package indexes (apt-get update)")
        as_root_or_explain("apt-get update", f"{needed_by} needs apt's source package indexes.")
        if not source_index_present():
            raise Failure("apt has deb-src entries but no source of zlib: check them with apt-cache showsrc zlib")
        return
    if not add:
        raise Stop(
            f"{script}: {needed_by} needs Debian's source packages, and apt has no deb-src\n"
            f"entries for them. It would add these lines to {ADDED_SOURCES}\n"
            f"and run apt-get update:\n{indented(missing)}\n"
            f"Run scripts/{script} --add-source-entries (or set DRUVEL_ADD_SOURCE_ENTRIES=1) to add them,\n"
            "or add them yourself.")
    if os.geteuid() != 0:
        raise Stop(f"{script}: adding these deb-src entries to {ADDED_SOURCES} needs root:\n"
                   f"{indented(missing)}")
    step(f"adding deb-src entries to {ADDED_SOURCES}")
    print(indented(missing), flush=True)
    if not ADDED_SOURCES.exists():
        ADDED_SOURCES.write_text("# Debian's source packages, from which Druvel's scripts build the "
                                 "Windows and web libraries.\n")
    with ADDED_SOURCES.open("a") as file:
        file.write("".join(f"{entry}\n" for entry in missing))
    run(["apt-get", "update"])
    if not source_index_present():
        raise Failure("apt-get source still finds no source of zlib after adding the entries")


if __name__ == "__main__":
    for entry in missing_entries():
        print(entry)
