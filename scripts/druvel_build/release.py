"""Builds every artefact of a release into dist/ and proves each one:

  dist/druvel_<version>_amd64.deb                  the Debian package (Debian 12, Ubuntu)
  dist/druvel-<version>-windows-x64.zip            the Windows game, unpacked and played anywhere
  dist/druvel-<version>-windows-x64-setup.exe      the Windows installer
  dist/druvel-<version>-web.zip                    the web page, for any web server or game site
  dist/druvel-<version>-source.tar.gz              the sources of the commit built
  dist/SHA256SUMS

The proofs: the desktop entry, the AppStream metainfo and the package pass their validators
(desktop-file-validate, appstreamcli --strict, lintian with no error or warning); the package
installs, plays and purges cleanly in a fresh minimal Debian 12 (packaging/linux/prove_deb.py);
druvel.exe imports nothing outside Windows and carries its icon, version and manifest
(packaging/windows/check_exe.sh); the installer installs, plays and uninstalls cleanly under Wine
(packaging/windows/prove_installer.py); the web page, unpacked from its zip, plays in headless
Chromium as the Linux game does (tests/web).

Needs Debian 12 or Ubuntu, root (apt-get, the chroot) and the network to Debian's archive. The
Windows and web libraries are built as by scripts/windows.sh and scripts/web.sh, from their cache;
the minimal Debian is cached too. Their sources come through apt's deb-src entries: when those are
missing, the release stops and says which it would add; --add-source-entries (or
DRUVEL_ADD_SOURCE_ENTRIES=1) adds them (see scripts/windows.sh). Exits non-zero if any step or
proof fails."""
import hashlib
import os
import re
import shutil
import subprocess
import tempfile
from pathlib import Path

from . import console, packages, web, windows
from .console import Failure, Stages, note, output, run, step
from .cross_build import CrossBuild
from .reference_game import ReferenceGame, build_reference_game

RELEASE_PACKAGES = ("lintian", "desktop-file-utils", "appstream", "debootstrap", "debian-archive-keyring",
                    "nsis", "dpkg-dev", "xvfb", "xauth", "xdotool", "x11-utils", "imagemagick",
                    "libx11-dev", "libgtest-dev", "libgmock-dev", "python3-pytest", "python3-pil",
                    "zip", "unzip")
# The proofs of the packages, with their command-line arguments.
PROVE_DEB = ("/usr/bin/python3", "packaging/linux/prove_deb.py")
PROVE_INSTALLER = ("/usr/bin/python3", "packaging/windows/prove_installer.py")
DIST = Path("dist")


def project_version() -> str:
    found = re.search(r"^project\(druvel VERSION ([0-9.]+) ", Path("CMakeLists.txt").read_text(), re.MULTILINE)
    if not found:
        raise Failure("no version in CMakeLists.txt")
    return found[1]


def build_deb(version: str) -> Path:
    """The Debian package, from the `deb` preset (hardened, the program in /usr/games)."""
    run(["cmake", "--preset", "deb", "--fresh"], quiet=True)
    run(["cmake", "--build", "--preset", "deb"])
    run(["cpack", "--preset", "deb"], quiet=True)
    deb = DIST / f"druvel_{version}_amd64.deb"
    shutil.copyfile(f"build/deb/{deb.name}", deb)
    return deb


def validate_linux_files(deb: Path) -> None:
    """Nothing but a clean report passes: desktop-file-validate prints only what is wrong."""
    packaging = Path("build/deb/packaging")
    report = subprocess.run(["desktop-file-validate", *map(str, packaging.glob("*.desktop"))],
                            capture_output=True, text=True)
    if (report.stdout + report.stderr).strip():
        raise Failure(f"desktop-file-validate: {(report.stdout + report.stderr).strip()}")
    note("desktop-file-validate: no errors, no warnings")
    if subprocess.run(["appstreamcli", "validate", "--no-net", "--strict",
                       *map(str, packaging.glob("*.metainfo.xml"))]).returncode != 0:
        raise Failure("appstreamcli found issues in the metainfo")
    # lintian warns that it runs as root; the tags it gives (information at most) are printed.
    lintian = subprocess.run(["lintian", "--fail-on", "error,warning", "--display-info", str(deb)],
                             capture_output=True, text=True)
    for line in (lintian.stdout + lintian.stderr).splitlines():
        if "running with root privileges" not in line:
            note(f"lintian: {line}")
    if lintian.returncode != 0:
        raise Failure("lintian found errors or warnings in the package")
    note("lintian: no errors, no warnings")


def build_windows(add_source_entries: bool, version: str) -> Path:
    build = CrossBuild("release.sh", "The release", windows.WINDOWS.target, windows.WINDOWS.packages)
    # Its own stages are part of the release's one.
    windows.build_game(Stages(), add_source_entries, game_only=True, build=build)
    exe = windows.BUILD_FOLDER / "druvel.exe"
    run(["bash", "packaging/windows/check_exe.sh", exe, version])
    run(["bash", "packaging/windows/make_packages.sh", exe, version, DIST])
    return DIST / f"druvel-{version}-windows-x64-setup.exe"


def build_web_zip(add_source_entries: bool, version: str) -> Path:
    """The page's files at the zip's root, where game sites look for index.html, dated as the commit."""
    build = CrossBuild("release.sh", "The release", web.WEB_BUILD.target, web.WEB_BUILD.packages)
    web.build_page(Stages(), add_source_entries, build=build)
    date = int(output(["git", "log", "-1", "--format=%ct"]))
    for name in web.PAGE_FILES:
        os.utime(web.PAGE / name, (date, date))
    archive = (DIST / f"druvel-{version}-web.zip").resolve()
    run(["zip", "-q", "-X", "-9", archive, *web.PAGE_FILES], cwd=web.PAGE, env=os.environ | {"TZ": "UTC"})
    return archive


def prove_web(archive: Path, reference: ReferenceGame) -> None:
    with tempfile.TemporaryDirectory(prefix="druvel-web-page.") as page:
        run(["unzip", "-q", archive, "-d", page])
        web.run_page_tests(Path(page), reference, web.PAGE_TESTS)


def source_archive(version: str) -> None:
    """The sources of the commit built, as git has them (a change not committed is not in it)."""
    if subprocess.run(["git", "diff", "--quiet", "HEAD", "--"]).returncode != 0:
        note("note: the working tree has changes that are not committed; the archive holds HEAD")
    run(["git", "archive", "--format=tar.gz", f"--prefix=druvel-{version}/",
         "-o", DIST / f"druvel-{version}-source.tar.gz", "HEAD"])


def list_artefacts() -> None:
    files = [file for pattern in ("*.deb", "*.zip", "*.exe", "*.tar.gz") for file in sorted(DIST.glob(pattern))]
    sums = [(hashlib.sha256(file.read_bytes()).hexdigest(), file) for file in files]
    (DIST / "SHA256SUMS").write_text("".join(f"{digest}  {file.name}\n" for digest, file in sums))
    for digest, file in sums:
        note(f"{file.name:<45} {file.stat().st_size:9d} bytes  sha256 {digest}")


def release(add_source_entries: bool) -> None:
    stages = Stages()
    version = project_version()
    shutil.rmtree(DIST, ignore_errors=True)
    DIST.mkdir()
    with stages.stage("packages", announce=True):
        run(["scripts/setup.sh"])
        packages.install_missing("The release", RELEASE_PACKAGES)
    with stages.stage("the Debian package", announce=True):
        deb = build_deb(version)
    with stages.stage("the validators", announce=True):
        validate_linux_files(deb)
    # The reference game the installed ones are compared with, as scripts/play.sh builds it.
    with stages.stage("the reference game"):
        reference = build_reference_game(prefer_debug=False)
    with stages.stage("the package on a minimal Debian 12", announce=True):
        run([*PROVE_DEB, deb, version, reference.game, reference.close_request])
    with stages.stage("the Windows game and installer", announce=True):
        installer = build_windows(add_source_entries, version)
    with stages.stage("the installer under Wine", announce=True):
        run([*PROVE_INSTALLER, installer, reference.close_request, reference.game])
    with stages.stage("the web page's zip", announce=True):
        archive = build_web_zip(add_source_entries, version)
    with stages.stage("the web page from its zip", announce=True):
        prove_web(archive, reference)
    with stages.stage("the source archive", announce=True):
        source_archive(version)
    step(f"Druvel {version}: the artefacts in {DIST}/")
    list_artefacts()
    stages.finish("release built and proven")


def main(argv: list[str]) -> int:
    arguments = console.parser("release.sh", __doc__)
    console.add_source_entries_option(arguments)
    options = arguments.parse_args(argv)
    return console.main_of("release.sh", lambda: release(options.add_source_entries))
