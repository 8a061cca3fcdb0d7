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
# uses, and kept outside the clone (in ~/.cache/druvel/web/<key>, or under $DRUVEL_CACHE), keyed by
# those versions, the compiler and this recipe, so a second run skips them. As root it installs
# what is missing with apt-get; otherwise it prints the exact command and stops. The sources come
# through apt's deb-src entries, as for scripts/windows.sh (--add-source-entries adds missing
# ones).
# Exits non-zero if the build or any test fails.
set -Eeuo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)
source scripts/lib/packages.sh
source scripts/lib/debian_sources.sh
source scripts/lib/library_cache.sh
source scripts/lib/reference_game.sh

usage() {
  sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//' >&2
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
cache_root=${DRUVEL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/druvel}/web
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
# Chromium, Python's WebSocket client for the DevTools protocol and Pillow for the pictures; the
# Linux game, in an Xvfb X server, gives the reference pictures.
web_packages=(emscripten dpkg-dev chromium python3 python3-websocket python3-pil
  xvfb xauth xdotool x11-utils imagemagick)

install_packages() {
  scripts/setup.sh
  install_missing "The web build" "${web_packages[@]}"
}

# Emscripten's tools run on Node.js. Debian's Emscripten finds Debian's JavaScript modules (acorn)
# only through NODE_PATH when another Node.js comes first on the PATH; and Node.js 18 and later
# fetch the .wasm of a program run under Node as a URL unless fetch is off.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
export EM_NODE_JS=/usr/bin/node

# --- the libraries, built with Emscripten -----------------------------------------------------

cmake_library() {
  local tree=$1 build=$2
  shift 2
  cmake -S "$tree" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/emscripten.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    "$@" >"$build.configure.log" 2>&1 || { tail -n 40 "$build.configure.log" >&2; return 1; }
  cmake --build "$build" -j "$jobs" >"$build.build.log" 2>&1 || { tail -n 40 "$build.build.log" >&2; return 1; }
  cmake --install "$build" >"$build.install.log" 2>&1 || { tail -n 40 "$build.install.log" >&2; return 1; }
}

# zlib's own configure script: its CMake build needs a file Debian's source package leaves out.
build_zlib() {
  local tree=$1
  (
    cd "$tree"
    emconfigure ./configure --static --prefix="$prefix" &&
      emmake make -j "$jobs" libz.a && emmake make install
  ) >"$tree.log" 2>&1 || { tail -n 40 "$tree.log" >&2; return 1; }
}

# libpng's SIMD filters are written for SSE, NEON and the like; the plain C ones serve here.
build_libpng() {
  cmake_library "$1" "$1-build" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DSKIP_INSTALL_PROGRAMS=ON \
    -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
}

build_libogg() {
  cmake_library "$1" "$1-build" -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
}

build_libvorbis() {
  cmake_library "$1" "$1-build" -DBUILD_TESTING=OFF
}

# SDL ships its configuration for Emscripten (include/SDL_config_emscripten.h), so its sources are
# compiled directly: its CMake configuration runs some hundred checks, each a compiler run, and
# took 10 to 11 minutes here. Compiled: the common code, and of the backends those that
# configuration names (Emscripten's video, audio, joystick, power and file system; the disk and
# dummy audio drivers; generic threads and Unix timers; OpenGL ES 2 for the renderer).
sdl_source_dirs=(. atomic audio audio/disk audio/dummy audio/emscripten cpuinfo dynapi events file
  filesystem/emscripten haptic haptic/dummy joystick joystick/emscripten libm loadso/dlopen locale
  locale/emscripten misc misc/emscripten power power/emscripten render render/opengles2
  render/software sensor sensor/dummy stdlib thread thread/generic timer timer/unix video
  video/emscripten video/yuv2rgb)

build_libsdl2() {
  local tree=$1 objects=$1-objects dir
  mkdir -p "$objects"
  for dir in "${sdl_source_dirs[@]}"; do
    ls "$tree/src/$dir"/*.c | sed 's|/\./|/|'
  done | xargs -P "$jobs" -I {} sh -c \
    'emcc -O2 -c -I"$1/include" -DNDEBUG "$2" -o "$3/$(echo "${2#$1/src/}" | tr / _).o"' \
    sh "$tree" {} "$objects" >"$tree.log" 2>&1 || { grep -m 20 error "$tree.log" >&2; return 1; }
  mkdir -p "$prefix/lib" "$prefix/include/SDL2" "$prefix/lib/cmake/SDL2"
  emar rcs "$prefix/lib/libSDL2.a" "$objects"/*.o
  cp "$tree"/include/*.h "$prefix/include/SDL2/"
  cat >"$prefix/lib/cmake/SDL2/SDL2Config.cmake" <<'EOF'
# SDL 2 for Emscripten, static.
if(NOT TARGET SDL2::SDL2)
  add_library(SDL2::SDL2 STATIC IMPORTED)
  set_target_properties(SDL2::SDL2 PROPERTIES
    IMPORTED_LOCATION "${CMAKE_CURRENT_LIST_DIR}/../../libSDL2.a"
    INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_CURRENT_LIST_DIR}/../../../include/SDL2")
endif()
EOF
  # Emscripten's own OpenGL ES 2.0 headers serve the game's GL function table.
  mkdir -p "$prefix/lib/pkgconfig"
  printf '%s\n' "prefix=$prefix" '' 'Name: glesv2' 'Description: OpenGL ES 2.0 (WebGL 1)' \
    'Version: 2.0' 'Cflags:' >"$prefix/lib/pkgconfig/glesv2.pc"
}

# GoogleTest without threads: the unit tests run in Node.js, where the page's program has none.
build_googletest() {
  cmake_library "$1" "$1-build" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=ON
}

# The library (source package name) → the function that builds or installs it, in build order.
library_steps=(zlib:build_zlib libpng1.6:build_libpng libogg:build_libogg libvorbis:build_libvorbis
  fmtlib:install_fmtlib spdlog:install_spdlog googletest:build_googletest libsdl2:build_libsdl2)

# The cache key: the source versions ($versions), the compiler and the recipe itself.
library_key() {
  {
    echo "$versions"
    emcc --version | sed -n 1p
    dpkg-query -W -f='${Version}\n' emscripten
    declare -f cmake_library build_zlib build_libpng build_libogg build_libvorbis build_libsdl2 \
      build_googletest install_fmtlib install_spdlog
    printf '%s\n' "${library_steps[@]}" "${sdl_source_dirs[@]}"
    cat cmake/emscripten.cmake
  } | sha256sum | cut -c1-16
}

build_libraries() {
  build_cached_libraries "with Emscripten" DRUVEL_WEB_PREFIX
}

# --- the page ---------------------------------------------------------------------------------

# As for Windows, the build folder records the libraries' prefix, and a new one configures afresh.
build_page() {
  local recorded=build/web/web-prefix.txt fresh=()
  step "building the page (preset web)"
  if [[ -f build/web/CMakeCache.txt && "$(cat "$recorded" 2>/dev/null)" != "$prefix" ]]; then
    fresh=(--fresh)
  fi
  cmake --preset web "${fresh[@]}" >/dev/null
  echo "$prefix" >"$recorded"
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
  timeout 900 bash tests/web/test_page.sh "$page" "$linux_game"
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
  timed build_linux_game
  timed run_browser_tests
fi
step "web build$([[ "$command" == test ]] && echo " and browser tests") passed in $((SECONDS - started)) s"
printf '    %s\n' "${timings[@]}"
