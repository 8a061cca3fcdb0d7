#!/usr/bin/env bash
# Builds Druvel for the web and tests it in a real browser, all on Debian: Emscripten compiles the
# game to WebAssembly with WebGL 1 and Web Audio, and headless Chromium plays the page.
#
#   scripts/web.sh [--add-source-entries]    build into build/web/page, run the unit tests in
#                                            Node.js and the browser tests
#   scripts/web.sh build [--add-source-entries]    build only
#   scripts/web.sh serve [PORT]              serve build/web/page on http://127.0.0.1:PORT/ (8000)
#
# The page (build/web/page: index.html, druvel.js, druvel.wasm) is a static folder: put it on any
# web server, or zip it for a game site.
#
# The libraries (SDL, libpng, zlib, libogg, libvorbis, GoogleTest; spdlog and fmt header-only) are
# built with Emscripten from Debian's own source packages, of exactly the versions the Linux build
# uses, by the recipes in scripts/lib/library_recipes.sh, and kept outside the clone (in
# ~/.cache/druvel/web/<key>, or under $DRUVEL_CACHE), keyed by those versions, the compiler and the
# recipe, so a second run skips them. As root it installs what is missing with apt-get; otherwise
# it prints the exact command and stops. The sources come through apt's deb-src entries, as for
# scripts/windows.sh (--add-source-entries adds missing ones).
# Exits non-zero if the build or any test fails.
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

command=test
port=8000
add_source_entries=${DRUVEL_ADD_SOURCE_ENTRIES:-0}
while (($#)); do
  case $1 in
    build | test) command=$1 ;;
    serve)
      command=serve
      if [[ "${2:-}" =~ ^[0-9]+$ ]]; then
        port=$2
        shift
      fi
      ;;
    --add-source-entries) add_source_entries=1 ;;
    *) usage ;;
  esac
  shift
done

script_name=web.sh
needed_by="The web build"
jobs=2
# The libraries: built by build_libraries (scripts/lib/library_cache.sh).
use_library_target web
page=build/web/page

step() { printf '=== %s\n' "$*"; }
die() {
  echo "web.sh: $*" >&2
  exit 1
}

if [[ "$command" == serve ]]; then
  [[ -f "$page/index.html" ]] || die "no page in $page: run scripts/web.sh build first"
  step "serving $page on http://127.0.0.1:$port/ (Ctrl-C stops)"
  exec python3 -m http.server --bind 127.0.0.1 --directory "$page" "$port"
fi

trap 'echo "web.sh: failed at line $LINENO" >&2' ERR

# The scratch folder of the library being built goes on any exit.
work=""
clean_up() {
  [[ -z "$work" ]] || rm -rf "$work"
}
trap clean_up EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# --- packages ---------------------------------------------------------------------------------

# Emscripten (with its Node.js), the source package tools, and what the browser tests use:
# Chromium, Python's WebSocket client for the DevTools protocol, pytest and Pillow for the pictures;
# the Linux game, in an Xvfb X server, gives the reference pictures, and its close request tool is
# built with the Linux tests (GoogleTest, Xlib).
web_packages=(emscripten dpkg-dev chromium python3 python3-websocket python3-pil python3-pytest
  xvfb xauth xdotool x11-utils imagemagick libgtest-dev libgmock-dev libx11-dev)

install_packages() {
  scripts/setup.sh
  install_missing "The web build" "${web_packages[@]}"
}

# Emscripten's tools run on Node.js. Debian's Emscripten finds Debian's JavaScript modules (acorn)
# only through NODE_PATH when another Node.js comes first on the PATH; and Node.js 18 and later
# fetch the .wasm of a program run under Node as a URL unless fetch is off.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
export EM_NODE_JS=/usr/bin/node

# --- the page ---------------------------------------------------------------------------------

build_page() {
  step "building the page (preset web)"
  configure_for_libraries web
  cmake --build --preset web -j "$jobs"
  local file
  for file in "$page"/*; do
    printf '    %-14s %9d bytes, %9d gzipped\n' "$(basename "$file")" "$(stat -c %s "$file")" \
      "$(gzip -9 -c "$file" | wc -c)"
  done
}

# The unit tests, compiled as the page's program is and run in Node.js: the game's logic, its
# exact arithmetic and the standard library parts of src/std_compat, under WebAssembly.
run_unit_tests() {
  step "unit tests in Node.js (preset web)"
  cmake --build --preset web-tests -j "$jobs"
  ctest --preset web
}

run_browser_tests() {
  step "the page in headless Chromium"
  DRUVEL_WEB_PAGE=$page DRUVEL_GAME=$linux_game DRUVEL_X11_CLOSE_REQUEST=$linux_close_request \
    timeout 900 /usr/bin/python3 -m pytest -q -p no:cacheprovider tests/web
}

# --- main -------------------------------------------------------------------------------------

timings=()
started=$SECONDS
timed enable_source_entries
timed install_packages
timed build_libraries
timed build_page
if [[ "$command" == test ]]; then
  timed run_unit_tests
  timed build_linux_game close_request
  timed run_browser_tests
fi
step "web build$([[ "$command" == test ]] && echo " and browser tests") passed in $((SECONDS - started)) s"
printf '    %s\n' "${timings[@]}"
