#!/usr/bin/env bash
# Builds every artefact of a release into dist/ and proves each one:
#
#   scripts/release.sh [--add-source-entries]
#
#   dist/druvel_<version>_amd64.deb                  the Debian package (Debian 12, Ubuntu)
#   dist/druvel-<version>-windows-x64.zip            the Windows game, unpacked and played anywhere
#   dist/druvel-<version>-windows-x64-setup.exe      the Windows installer
#   dist/druvel-<version>-web.zip                    the web page, for any web server or game site
#   dist/druvel-<version>-source.tar.gz              the sources of the commit built
#   dist/SHA256SUMS
#
# The proofs: the desktop entry, the AppStream metainfo and the package pass their validators
# (desktop-file-validate, appstreamcli --strict, lintian with no error or warning); the package
# installs, plays and purges cleanly in a fresh minimal Debian 12 (packaging/linux/prove_deb.py);
# druvel.exe imports nothing outside Windows and carries its icon, version and manifest
# (packaging/windows/check_exe.sh); the installer installs, plays and uninstalls cleanly under
# Wine (packaging/windows/prove_installer.py); the web page, unpacked from its zip, plays in
# headless Chromium as the Linux game does (tests/web/test_page.py).
#
# Needs Debian 12 or Ubuntu, root (apt-get, the chroot) and the network to Debian's archive. The
# Windows and web libraries come from scripts/windows.sh and scripts/web.sh, which cache them; so
# does the minimal Debian. Their sources come through apt's deb-src entries: when those are
# missing, the Windows build stops the release and says which it would add; --add-source-entries
# (or DRUVEL_ADD_SOURCE_ENTRIES=1) is passed on to both scripts, which then add them (see
# scripts/windows.sh).
# Exits non-zero if any step or proof fails.
set -Eeuo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh

usage() {
  sed -n '2,/^[^#]/{/^#/p}' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

source_entries=()
while (($#)); do
  case $1 in
    --add-source-entries) source_entries=(--add-source-entries) ;;
    *) usage ;;
  esac
  shift
done

trap 'echo "release.sh: failed at line $LINENO" >&2' ERR
step() { printf '=== %s\n' "$*"; }
die() {
  echo "release.sh: $*" >&2
  exit 1
}

# The proofs run the game with the end-to-end harness (Pillow); the close request tool is built in
# the release build's tests folder (Xlib, GoogleTest).
release_packages=(lintian desktop-file-utils appstream debootstrap debian-archive-keyring nsis dpkg-dev
  xvfb xauth xdotool x11-utils imagemagick python3-pil libx11-dev libgtest-dev libgmock-dev zip unzip)

version=$(sed -n 's/^project(druvel VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[[ -n "$version" ]] || die "no version in CMakeLists.txt"
dist=dist

install_packages() {
  scripts/setup.sh
  install_missing "The release" "${release_packages[@]}"
}

# The Debian package, from the `deb` preset (hardened, the program in /usr/games).
build_deb() {
  cmake --preset deb --fresh >/dev/null
  cmake --build --preset deb
  cpack --preset deb >/dev/null
  cp "build/deb/druvel_${version}_amd64.deb" "$dist/"
}

# Nothing but a clean report passes: desktop-file-validate prints only what is wrong.
validate_linux_files() {
  local report
  report=$(desktop-file-validate build/deb/packaging/*.desktop 2>&1) || true
  [[ -z "$report" ]] || die "desktop-file-validate: $report"
  echo "    desktop-file-validate: no errors, no warnings"
  appstreamcli validate --no-net --strict build/deb/packaging/*.metainfo.xml ||
    die "appstreamcli found issues in the metainfo"
  # lintian warns that it runs as root; the tags it gives (information at most) are printed.
  local report status=0
  report=$(lintian --fail-on error,warning --display-info "$dist/druvel_${version}_amd64.deb" 2>&1) || status=$?
  grep -v "running with root privileges" <<<"$report" | sed 's/^/    lintian: /' || true
  ((status == 0)) || die "lintian found errors or warnings in the package"
  echo "    lintian: no errors, no warnings"
}

# The reference game the installed ones are compared with (built as scripts/play.sh builds it)
# and the tool that sends a window its close request.
build_reference() {
  cmake --preset release >/dev/null
  cmake --build build/release --target druvel x11_close_request
}

prove_deb() {
  /usr/bin/python3 packaging/linux/prove_deb.py "$dist/druvel_${version}_amd64.deb" "$version" \
    build/release/druvel build/release/tests/x11_close_request
}

build_windows() {
  scripts/windows.sh "${source_entries[@]}" --game-only
  bash packaging/windows/check_exe.sh build/windows/druvel.exe "$version"
  bash packaging/windows/make_packages.sh build/windows/druvel.exe "$version" "$dist"
}

prove_installer() {
  /usr/bin/python3 packaging/windows/prove_installer.py "$dist/druvel-${version}-windows-x64-setup.exe" \
    build/release/tests/x11_close_request build/release/druvel
}

# The page's files at the zip's root, where game sites look for index.html, dated as the commit.
build_web() {
  scripts/web.sh build "${source_entries[@]}"
  local date zip
  date=$(git log -1 --format=%ct)
  zip=$(realpath "$dist")/druvel-${version}-web.zip
  (
    cd build/web/page
    touch -d "@$date" index.html druvel.js druvel.wasm icon.png
    TZ=UTC zip -q -X -9 "$zip" index.html druvel.js druvel.wasm icon.png
  )
}

prove_web() {
  local page
  page=$(mktemp -d)
  unzip -q "$dist/druvel-${version}-web.zip" -d "$page"
  cmake --build build/release --target x11_close_request
  DRUVEL_WEB_PAGE=$page DRUVEL_GAME=build/release/druvel DRUVEL_X11_CLOSE_REQUEST=build/release/tests/x11_close_request \
    /usr/bin/python3 -m pytest -q -p no:cacheprovider tests/web || { rm -rf "$page"; return 1; }
  rm -rf "$page"
}

# The sources of the commit built, as git has them (a change not committed is not in it).
source_archive() {
  git diff --quiet HEAD -- || echo "    note: the working tree has changes that are not committed; the archive holds HEAD"
  git archive --format=tar.gz --prefix="druvel-${version}/" -o "$dist/druvel-${version}-source.tar.gz" HEAD
}

list_artefacts() {
  (cd "$dist" && sha256sum -- *.deb *.zip *.exe *.tar.gz >SHA256SUMS)
  local file
  while read -r sum file; do
    printf '    %-45s %9s bytes  sha256 %s\n' "$file" "$(stat -c %s "$dist/$file")" "$sum"
  done <"$dist/SHA256SUMS"
}

timed() {
  local started=$SECONDS
  step "$1"
  "$1"
  timings+=("$1: $((SECONDS - started)) s")
}

timings=()
started=$SECONDS
rm -rf "$dist"
mkdir -p "$dist"
timed install_packages
timed build_deb
timed validate_linux_files
timed build_reference
timed prove_deb
timed build_windows
timed prove_installer
timed build_web
timed prove_web
timed source_archive
step "Druvel $version: the artefacts in $dist/"
list_artefacts
step "release built and proven in $((SECONDS - started)) s"
printf '    %s\n' "${timings[@]}"
