#!/usr/bin/env bash
# Builds Druvel for 64-bit Windows and runs it there, all on Debian: MinGW-w64 cross-compiles the
# game and its tests, and Wine runs the tests and the real game in an Xvfb X server.
#
# The libraries are built for MinGW from Debian's own source packages, of exactly the versions the
# Linux build uses, by the recipes in scripts/lib/library_recipes.sh, and kept outside the clone
# (in ~/.cache/druvel/mingw/<key>, or under $DRUVEL_CACHE), keyed by those versions, the compiler
# and the recipe, so a second run skips them.
# As root it installs what is missing with apt-get; otherwise it prints the exact command and
# stops. Exits non-zero if any build or test fails.
#
#   scripts/windows.sh [--add-source-entries] [--game-only]
#
# With --game-only it builds the libraries and druvel.exe alone (build/windows/druvel.exe), and
# neither builds nor runs the tests: what a release needs to package the game.
#
# The libraries' sources come through apt's deb-src entries. When those are missing, it prints the
# entries it would add and stops; with --add-source-entries (or DRUVEL_ADD_SOURCE_ENTRIES=1) it
# adds them, as root, to /etc/apt/sources.list.d/druvel-sources.list and runs apt-get update. It
# adds only entries that no file has yet, so a second run adds nothing.
#
# Needs Debian 12 or Ubuntu, and the network to Debian's (or Ubuntu's) archive.
set -Eeuo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)
source scripts/lib/packages.sh
source scripts/lib/debian_sources.sh
source scripts/lib/library_recipes.sh
source scripts/lib/library_cache.sh
source scripts/lib/reference_game.sh

usage() {
  sed -n '2,/^[^#]/{/^#/p}' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

add_source_entries=${DRUVEL_ADD_SOURCE_ENTRIES:-0}
game_only=0
while (($#)); do
  case $1 in
    --add-source-entries) add_source_entries=1 ;;
    --game-only) game_only=1 ;;
    *) usage ;;
  esac
  shift
done

script_name=windows.sh
needed_by="The Windows build"
triplet=x86_64-w64-mingw32
jobs=2
# The libraries: built by build_libraries (scripts/lib/library_cache.sh).
use_library_target mingw

trap 'echo "windows.sh: failed at line $LINENO" >&2' ERR

# What a run leaves behind until it ends: the scratch folder of the library being built. It goes
# on any exit, a failure or an interruption included.
work=""
clean_up() {
  [[ -z "$work" ]] || rm -rf "$work"
}
trap clean_up EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

step() { printf '=== %s\n' "$*"; }
die() {
  echo "windows.sh: $*" >&2
  exit 1
}

# --- packages ---------------------------------------------------------------------------------

# The cross compiler, Wine, the source package tools, and what the tests under Wine use: Xvfb,
# xdotool, xwininfo, ImageMagick, pytest and Pillow for the harness, and Xlib and GoogleTest for the
# Linux build's tests folder, where the close request tool is built.
windows_packages=(g++-mingw-w64-x86-64-posix wine wine64 dpkg-dev libx11-dev
  xvfb xauth xdotool x11-utils imagemagick python3-pytest python3-pil libgtest-dev libgmock-dev)

install_packages() {
  # The Linux build's packages fix the library versions, and the Linux game is the reference
  # the Windows game's frames are compared with.
  scripts/setup.sh
  install_missing "The Windows build" "${windows_packages[@]}"
}

# --- the game and its tests ---------------------------------------------------------------

# With --game-only, only the druvel target is built.
build_game() {
  local targets=()
  if [[ "$game_only" == 1 ]]; then
    step "building druvel.exe (preset windows)"
    targets=(--target druvel)
  else
    step "building druvel.exe and the tests (preset windows)"
  fi
  configure_for_libraries windows
  cmake --build --preset windows -j "$jobs" "${targets[@]}"
}

# The Linux programs the tests under Wine need: the Linux game as the reference for the Windows
# game's frames, and the close request sender of the same build.
build_host_tools() {
  build_linux_game
  step "building the close request tool"
  cmake --build "$(dirname "$linux_game")" --target x11_close_request -j "$jobs" >/dev/null
}

# The unit tests and the game under Wine, in a Wine prefix and an X server of their own
# (tests/windows).
run_windows_tests() {
  step "the unit tests and the game under Wine (tests/windows)"
  DRUVEL_WINDOWS_BUILD=build/windows DRUVEL_GAME=$linux_game \
    DRUVEL_X11_CLOSE_REQUEST=$(dirname "$linux_game")/tests/x11_close_request \
    /usr/bin/python3 -m pytest -q -p no:cacheprovider tests/windows || die "the tests under Wine failed"
}

# --- main -------------------------------------------------------------------------------------

timings=()
started=$SECONDS
timed enable_source_entries
timed install_packages
timed build_libraries
timed build_game
if [[ "$game_only" == 1 ]]; then
  step "built build/windows/druvel.exe in $((SECONDS - started)) s"
  printf '    %s\n' "${timings[@]}"
  exit 0
fi
timed build_host_tools
timed run_windows_tests
step "Windows build and tests passed in $((SECONDS - started)) s"
printf '    %s\n' "${timings[@]}"
