#!/usr/bin/env bash
# Builds Druvel for 64-bit Windows and runs it there, all on Debian: MinGW-w64 cross-compiles the
# game and its tests, and Wine runs the tests and the real game in an Xvfb X server.
#
# The libraries are built for MinGW from Debian's own source packages, of exactly the versions the
# Linux build uses, and kept outside the clone (in ~/.cache/druvel/mingw/<key>, or under
# $DRUVEL_CACHE), keyed by those versions, the compiler and this recipe, so a second run skips them.
# As root it installs what is missing with apt-get (and enables Debian's source entries);
# otherwise it prints the exact command and stops. Exits non-zero if any build or test fails.
set -Eeuo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)

triplet=x86_64-w64-mingw32
jobs=2
cache_root=${DRUVEL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/druvel}/mingw

trap 'echo "windows.sh: failed at line $LINENO" >&2' ERR

step() { printf '=== %s\n' "$*"; }
die() {
  echo "windows.sh: $*" >&2
  exit 1
}

as_root_or_explain() {
  local command=$1 why=$2
  if [[ $(id -u) -ne 0 ]]; then
    echo "$why" >&2
    echo "Run as root:" >&2
    echo "  sudo sh -c '$command'" >&2
    exit 1
  fi
  sh -c "$command"
}

# --- packages ---------------------------------------------------------------------------------

# The cross compiler, Wine, the source package tools, and what the end-to-end test under Wine
# uses: Xvfb, xdotool, xwininfo, ImageMagick, and Xlib for the close request tool.
windows_packages=(g++-mingw-w64-x86-64-posix wine wine64 dpkg-dev libx11-dev
  xvfb xauth xdotool x11-utils imagemagick)

install_packages() {
  # The Linux build's packages fix the library versions, and the Linux game is the reference
  # the Windows game's frames are compared with.
  scripts/setup.sh
  local missing=() package
  for package in "${windows_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  ((${#missing[@]} == 0)) && return 0
  step "installing ${missing[*]}"
  as_root_or_explain \
    "apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}" \
    "The Windows build needs these packages: ${missing[*]}"
}

# --- Debian source packages -------------------------------------------------------------------

# Source package name=version for each library, read from the installed Linux -dev packages, so
# both builds use the same versions.
library_sources() {
  local package
  for package in libsdl2-dev libogg-dev libvorbis-dev libpng-dev zlib1g-dev libspdlog-dev \
    libfmt-dev libgtest-dev; do
    dpkg-query -W -f='${source:Package}=${source:Version}\n' "$package"
  done
}

# Adds a deb-src twin of every Debian or Ubuntu archive entry (in a file of its own), unless the
# source index is there already.
enable_source_entries() {
  if apt-cache showsrc zlib 2>/dev/null | grep '^Version:' >/dev/null; then
    return 0
  fi
  step "enabling Debian's source package entries"
  local deb822 oneline
  deb822=$(
    shopt -s nullglob
    for file in /etc/apt/sources.list.d/*.sources; do
      awk 'BEGIN { RS = ""; ORS = "\n\n" }
           /(^|\n)Types:[^\n]*deb/ && !/(^|\n)Types:[^\n]*deb-src/ && /(^|\n)URIs:[^\n]*(debian|ubuntu)/ \
             && !/(^|\n)Enabled: *no/ {
             gsub(/(^|\n)#[^\n]*/, "")
             sub(/Types:[^\n]*/, "Types: deb-src")
             print
           }' "$file"
    done
  )
  oneline=$(
    shopt -s nullglob
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [[ -e "$file" ]] && awk '$1 == "deb" && /(debian|ubuntu)/ { $1 = "deb-src"; print }' "$file"
    done
    true
  )
  [[ -n "$deb822$oneline" ]] || die "no Debian or Ubuntu archive entry found to add source entries for"
  if [[ $(id -u) -ne 0 ]]; then
    echo "The Windows build needs Debian's source package entries (deb-src); run this script as root" >&2
    echo "once, or add them by hand and run apt-get update." >&2
    exit 1
  fi
  [[ -z "$deb822" ]] || printf '%s\n' "$deb822" >/etc/apt/sources.list.d/druvel-sources.sources
  [[ -z "$oneline" ]] || printf '%s\n' "$oneline" >/etc/apt/sources.list.d/druvel-sources.list
  apt-get update
}

# Downloads and unpacks (with Debian's patches applied) one source package into $1/src and prints
# the tree's path. When the archive no longer serves the source of the installed revision (a
# security update replaced it), the newest Debian revision of the same upstream version that it
# does serve stands in for it.
fetch_source() {
  local work=$1 name=${2%%=*} version=${2#*=}
  local upstream=${version%-*} candidates candidate
  candidates=$(
    echo "$version"
    apt-cache showsrc "$name" | sed -n 's/^Version: //p' |
      awk -v u="$upstream-" -v v="$version" 'index($0, u) == 1 && $0 != v' | sort -u -r -V
  )
  for candidate in $candidates; do
    rm -rf "$work/src"
    mkdir -p "$work/src"
    if (cd "$work/src" && apt-get source -qq "$name=$candidate" >"$work/fetch.log" 2>&1); then
      [[ "$candidate" == "$version" ]] ||
        echo "    the archive no longer has $name $version; built $candidate instead" >&2
      echo "$name=$candidate" >"$work/fetched"
      find "$work/src" -mindepth 1 -maxdepth 1 -type d | head -n 1
      return 0
    fi
  done
  cat "$work/fetch.log" >&2
  die "apt-get source $name=$version failed"
}

# --- the libraries, built for MinGW -----------------------------------------------------------

cmake_library() {
  local tree=$1 build=$2
  shift 2
  cmake -S "$tree" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    "$@" >"$build.configure.log" 2>&1 || { tail -n 40 "$build.configure.log" >&2; return 1; }
  cmake --build "$build" -j "$jobs" >"$build.build.log" 2>&1 || { tail -n 40 "$build.build.log" >&2; return 1; }
  cmake --install "$build" >"$build.install.log" 2>&1 || { tail -n 40 "$build.install.log" >&2; return 1; }
}

# zlib: only the static library (its CMake build would also make the DLL and examples).
build_zlib() {
  local tree=$1 build=$1-build
  cmake -S "$tree" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" >"$build.log" 2>&1 &&
    cmake --build "$build" -j "$jobs" --target zlibstatic >>"$build.log" 2>&1 ||
    { tail -n 40 "$build.log" >&2; return 1; }
  install -D -m 644 "$build/libzlibstatic.a" "$prefix/lib/libz.a"
  install -D -m 644 -t "$prefix/include" "$tree/zlib.h" "$build/zconf.h"
  local version
  version=$(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' "$tree/zlib.h")
  mkdir -p "$prefix/lib/pkgconfig"
  printf '%s\n' "prefix=$prefix" 'libdir=${prefix}/lib' 'includedir=${prefix}/include' '' \
    'Name: zlib' 'Description: zlib compression library' "Version: $version" \
    'Libs: -L${libdir} -lz' 'Cflags: -I${includedir}' >"$prefix/lib/pkgconfig/zlib.pc"
}

build_libpng() {
  cmake_library "$1" "$1-build" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=OFF
}

build_libogg() {
  cmake_library "$1" "$1-build" -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
}

build_libvorbis() {
  cmake_library "$1" "$1-build" -DBUILD_TESTING=OFF
}

# Only what the game uses: video (windows, OpenGL and OpenGL ES contexts), audio (WASAPI,
# DirectSound, WinMM, and SDL's disk and dummy drivers for tests), events, threads, timers. SDL's
# copy of the Khronos OpenGL ES 2.0 headers serves the game's GL function table; every entry point
# is looked up at run time, so glesv2 has no library.
build_libsdl2() {
  local tree=$1
  cmake_library "$tree" "$tree-build" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL2_DISABLE_SDL2MAIN=OFF -DSDL2_DISABLE_UNINSTALL=ON -DSDL_CCACHE=OFF \
    -DSDL_RENDER=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF \
    -DSDL_POWER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_VULKAN=OFF -DSDL_RENDER_D3D=OFF \
    -DSDL_XINPUT=OFF -DSDL_OPENGL=ON -DSDL_OPENGLES=ON
  cp -r "$tree/src/video/khronos/GLES2" "$tree/src/video/khronos/KHR" "$prefix/include/"
  printf '%s\n' "prefix=$prefix" 'includedir=${prefix}/include' '' 'Name: glesv2' \
    'Description: OpenGL ES 2.0 headers' 'Version: 2.0' 'Cflags: -I${includedir}' \
    >"$prefix/lib/pkgconfig/glesv2.pc"
}

# GoogleTest with its own Windows threading (not winpthreads), which the headers assume.
build_googletest() {
  cmake_library "$1" "$1-build" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=ON
}

# fmt and spdlog are used header-only: the headers, and a package file for find_package(spdlog)
# that gives spdlog::spdlog with the header-only switches.
install_fmtlib() {
  cp -r "$1/include/fmt" "$prefix/include/"
}

install_spdlog() {
  cp -r "$1/include/spdlog" "$prefix/include/"
  mkdir -p "$prefix/lib/cmake/spdlog"
  cat >"$prefix/lib/cmake/spdlog/spdlogConfig.cmake" <<'EOF'
# spdlog and fmt, header-only.
if(NOT TARGET spdlog::spdlog)
  add_library(spdlog::spdlog INTERFACE IMPORTED)
  set_target_properties(spdlog::spdlog PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_CURRENT_LIST_DIR}/../../../include"
    INTERFACE_COMPILE_DEFINITIONS "SPDLOG_HEADER_ONLY;SPDLOG_FMT_EXTERNAL;FMT_HEADER_ONLY")
endif()
EOF
}

# The library (source package name) → the function that builds or installs it, in build order.
library_steps=(zlib:build_zlib libpng1.6:build_libpng libogg:build_libogg libvorbis:build_libvorbis
  fmtlib:install_fmtlib spdlog:install_spdlog googletest:build_googletest
  libsdl2:build_libsdl2)

# The cache key: the source versions ($versions), the compiler and the recipe itself.
library_key() {
  {
    echo "$versions"
    "$triplet-g++-posix" --version | head -n 1
    dpkg-query -W -f='${Version}\n' mingw-w64-x86-64-dev
    declare -f cmake_library build_zlib build_libpng build_libogg build_libvorbis build_libsdl2 \
      build_googletest install_fmtlib install_spdlog
    printf '%s\n' "${library_steps[@]}"
    cat cmake/mingw-w64.cmake
  } | sha256sum | cut -c1-16
}

# Builds every library not yet in the cache; each one that is done leaves a stamp, so an
# interrupted run goes on where it stopped.
build_libraries() {
  mkdir -p "$cache_root"
  local versions
  versions=$(library_sources)
  prefix="$cache_root/$(library_key)"
  export DRUVEL_MINGW_PREFIX=$prefix
  exec 9>"$cache_root/.lock"
  flock -w 3600 9 || die "another build holds $cache_root/.lock"
  mkdir -p "$prefix/stamps"
  echo "$versions" >"$prefix/versions.txt"

  local entry name builder spec work tree
  for entry in "${library_steps[@]}"; do
    name=${entry%%:*}
    builder=${entry#*:}
    if [[ -e "$prefix/stamps/$name" ]]; then
      continue
    fi
    spec=$(grep "^$name=" "$prefix/versions.txt") || die "no version known for $name"
    step "building $spec for MinGW"
    local started=$SECONDS
    work=$(mktemp -d "$cache_root/work.XXXXXX")
    tree=$(fetch_source "$work" "$spec")
    "$builder" "$tree"
    mv "$work/fetched" "$prefix/stamps/$name"
    rm -rf "$work"
    echo "    $name: $((SECONDS - started)) s"
  done
  exec 9>&-
  step "libraries: $prefix"
}

# --- the game and its tests ---------------------------------------------------------------

build_game() {
  step "building druvel.exe and the tests (preset windows)"
  cmake --preset windows >/dev/null
  cmake --build --preset windows -j "$jobs"
}

# The Linux programs the end-to-end test needs: the close request sender, and the Linux game as
# the reference for the Windows game's frames (the debug build when there is one, as after
# scripts/test.sh; otherwise the release game).
build_host_tools() {
  step "building the Linux reference game and the close request tool"
  mkdir -p build/windows-host
  c++ -O2 -o build/windows-host/x11_close_request tests/e2e/x11_close_request.cpp -lX11
  if [[ -f build/debug/build.ninja ]]; then
    cmake --build build/debug --target druvel -j "$jobs" >/dev/null
    linux_game=build/debug/druvel
  else
    cmake --preset release >/dev/null
    cmake --build build/release --target druvel -j "$jobs" >/dev/null
    linux_game=build/release/druvel
  fi
}

# A fresh Wine prefix in a temporary folder, initialised before anything runs in it (Mono and
# Gecko are left out: nothing here needs them, and Wine would ask to download them).
start_wine() {
  WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/druvel-wine.XXXXXX")
  export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  trap stop_wine EXIT
  step "initialising Wine in $WINEPREFIX"
  timeout 300 wineboot --init >/dev/null 2>&1 || die "wineboot did not finish in 300 s"
  timeout 120 wineserver -w || die "Wine did not settle in 120 s"
}

stop_wine() {
  timeout 30 wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}

run_unit_tests() {
  step "unit and recording-GL tests under Wine (druvel_tests.exe)"
  (cd build/windows/tests && timeout 900 wine ./druvel_tests.exe --gtest_brief=1) ||
    die "druvel_tests.exe failed under Wine"
}

run_game() {
  step "the game under Wine in Xvfb"
  timeout 600 bash tests/e2e/wine_game.sh build/windows/druvel.exe \
    build/windows-host/x11_close_request "$linux_game" || die "the game under Wine failed"
}

# --- main -------------------------------------------------------------------------------------

timed() {
  local started=$SECONDS
  "$@"
  timings+=("$1: $((SECONDS - started)) s")
}

timings=()
started=$SECONDS
timed install_packages
timed enable_source_entries
timed build_libraries
timed build_game
timed build_host_tools
timed start_wine
timed run_unit_tests
timed run_game
step "Windows build and tests passed in $((SECONDS - started)) s"
printf '    %s\n' "${timings[@]}"
