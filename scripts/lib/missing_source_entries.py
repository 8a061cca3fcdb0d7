#!/usr/bin/python3
"""Prints the deb-src entries that apt lacks for the Debian and Ubuntu archives it installs from.

apt itself says which archives it knows (`apt-get indextargets`: every enabled entry of either
format, in every file it reads); for every archive, suite and component of a deb entry that no
deb-src entry has yet, this prints one-line deb-src entries, grouped as the deb entries are and
with the deb entry's signed-by key, which apt requires to be the same for both. Debug symbol
archives have no sources and are left out. Nothing is printed when nothing lacks.

Needs python3-debian. APT_CONFIG, as for apt itself, points at another configuration.
"""
import subprocess

from debian.deb822 import Deb822


def index_targets():
    # Every target of every entry, whether or not its index has been downloaded yet.
    listing = subprocess.run(["apt-get", "indextargets", "--no-release-info"], check=True,
                             capture_output=True, text=True).stdout
    return Deb822.iter_paragraphs(listing.splitlines(), use_apt_pkg=False)


def entry_options(sources_entry):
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


def missing_entries():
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


if __name__ == "__main__":
    for entry in missing_entries():
        print(entry)
