# How the game's libraries are built for the other systems it ships on, from Debian's own source
# packages: 64-bit Windows with MinGW-w64 (target mingw, scripts/windows.sh) and the web with
# Emscripten (target web, scripts/web.sh). Each library is described once: its source package, the
# package that fixes its version, and its configure, build and install steps, with what differs
# per target. Source it; scripts/lib/library_cache.sh builds the table below into the cache.
#
# Every function named recipe_* is the recipe: its text (without comments) goes into the cache
# key, as does the table, so changing either rebuilds the libraries of both targets. The steps run
# with $1 the unpacked source tree (Debian's patches applied), and install into $prefix; the
# sourcing script sets `jobs`, and use_library_target sets `target` and the rest.

# Source package, where its version comes from, the package that fixes that version, and the step
# that builds it, in build order. The game's libraries are of the versions of the installed -dev
# packages (installed), so that every system's game uses the same ones; GoogleTest, which the
# Linux game does not need installed, of the version apt would install (candidate), which the
# Linux tests are built with. fmt and spdlog are used header-only.
library_table='
zlib        installed  zlib1g-dev     recipe_zlib
libpng1.6   installed  libpng-dev     recipe_libpng
libogg      installed  libogg-dev     recipe_libogg
libvorbis   installed  libvorbis-dev  recipe_libvorbis
fmtlib      installed  libfmt-dev     recipe_fmt_headers
spdlog      installed  libspdlog-dev  recipe_spdlog_headers
googletest  candidate  libgtest-dev   recipe_googletest
libsdl2     installed  libsdl2-dev    recipe_sdl2
'

# Sets the target ($1, mingw or web, which also names its cache folder) and what belongs to it: the
# CMake toolchain file, the environment variable through which that file finds the libraries, the
# compiler and the package whose versions go into the key, and the words for progress lines.
use_library_target() {
  target=$1
  case $target in
    mingw)
      toolchain=cmake/mingw-w64.cmake prefix_variable=DRUVEL_MINGW_PREFIX
      compiler=x86_64-w64-mingw32-g++-posix compiler_package=mingw-w64-x86-64-dev
      target_words="for MinGW"
      ;;
    web)
      toolchain=cmake/emscripten.cmake prefix_variable=DRUVEL_WEB_PREFIX
      compiler=emcc compiler_package=emscripten
      target_words="with Emscripten"
      ;;
    *) die "no library target $target" ;;
  esac
}

# A CMake project, configured with the target's toolchain, built and installed; $1 is the source
# tree, the rest are its options. The logs stay beside the tree; a failing step shows its end.
recipe_cmake() {
  local tree=$1 build=$1-build
  shift
  cmake -S "$tree" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$source_dir/$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    "$@" >"$build.configure.log" 2>&1 || { tail -n 40 "$build.configure.log" >&2; return 1; }
  cmake --build "$build" -j "$jobs" >"$build.build.log" 2>&1 || { tail -n 40 "$build.build.log" >&2; return 1; }
  cmake --install "$build" >"$build.install.log" 2>&1 || { tail -n 40 "$build.install.log" >&2; return 1; }
}

# A CMake package file for find_package($1) of a library installed without one: it gives the
# imported target $2 of kind $3 (STATIC, INTERFACE), headed by the line $4, with the target
# properties $5... (paths relative to the file, so the prefix can move).
recipe_package_file() {
  local package=$1 target=$2 kind=$3 heading=$4
  shift 4
  mkdir -p "$prefix/lib/cmake/$package"
  {
    echo "# $heading"
    echo "if(NOT TARGET $target)"
    echo "  add_library($target $kind IMPORTED)"
    echo "  set_target_properties($target PROPERTIES"
    printf '    %s\n' "$@" | sed '$s/$/)/'
    echo "endif()"
  } >"$prefix/lib/cmake/$package/${package}Config.cmake"
}

# zlib, the static library alone. For MinGW its CMake build, of that one target (the whole build
# would also make the DLL and examples), installed by hand with a package file; for the web its
# own configure script: there its CMake build needs a file Debian's source package leaves out.
recipe_zlib() {
  local tree=$1 build=$1-build
  case $target in
    mingw)
      cmake -S "$tree" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$source_dir/$toolchain" \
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
      ;;
    web)
      (
        cd "$tree"
        emconfigure ./configure --static --prefix="$prefix" &&
          emmake make -j "$jobs" libz.a && emmake make install
      ) >"$tree.log" 2>&1 || { tail -n 40 "$tree.log" >&2; return 1; }
      ;;
  esac
}

# On the web libpng's SIMD filters (written for SSE, NEON and the like) give way to the plain C
# ones, and it is pointed at the zlib built before it.
recipe_libpng() {
  local options=(-DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
    -DSKIP_INSTALL_PROGRAMS=ON)
  case $target in
    mingw) options+=(-DSKIP_INSTALL_FILES=OFF) ;;
    web)
      options+=(-DPNG_HARDWARE_OPTIMIZATIONS=OFF -DZLIB_LIBRARY="$prefix/lib/libz.a"
        -DZLIB_INCLUDE_DIR="$prefix/include")
      ;;
  esac
  recipe_cmake "$1" "${options[@]}"
}

recipe_libogg() {
  recipe_cmake "$1" -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
}

recipe_libvorbis() {
  recipe_cmake "$1" -DBUILD_TESTING=OFF
}

recipe_fmt_headers() {
  cp -r "$1/include/fmt" "$prefix/include/"
}

# The headers, and a package file for find_package(spdlog) that gives spdlog::spdlog with the
# header-only switches.
recipe_spdlog_headers() {
  cp -r "$1/include/spdlog" "$prefix/include/"
  recipe_package_file spdlog spdlog::spdlog INTERFACE "spdlog and fmt, header-only." \
    'INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_CURRENT_LIST_DIR}/../../../include"' \
    'INTERFACE_COMPILE_DEFINITIONS "SPDLOG_HEADER_ONLY;SPDLOG_FMT_EXTERNAL;FMT_HEADER_ONLY"'
}

# GoogleTest without POSIX threads: on Windows it uses its own Windows threading (not
# winpthreads), which the headers assume; on the web the unit tests run in Node.js, where the
# page's program has no threads.
recipe_googletest() {
  recipe_cmake "$1" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=ON
}

recipe_sdl2() {
  "recipe_sdl2_$target" "$1"
}

# Only what the game uses: video (windows, OpenGL and OpenGL ES contexts), audio (WASAPI,
# DirectSound, WinMM, and SDL's disk and dummy drivers for tests), game controllers (XInput,
# DirectInput, raw input and HID devices, and SDL's virtual controllers for tests), events,
# threads, timers. SDL's copy of the Khronos OpenGL ES 2.0 headers serves the game's GL function
# table; every entry point is looked up at run time, so glesv2 has no library.
recipe_sdl2_mingw() {
  local tree=$1
  recipe_cmake "$tree" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL2_DISABLE_SDL2MAIN=OFF -DSDL2_DISABLE_UNINSTALL=ON -DSDL_CCACHE=OFF \
    -DSDL_RENDER=OFF -DSDL_JOYSTICK=ON -DSDL_HAPTIC=OFF -DSDL_HIDAPI=ON -DSDL_SENSOR=OFF \
    -DSDL_POWER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_VULKAN=OFF -DSDL_RENDER_D3D=OFF \
    -DSDL_XINPUT=ON -DSDL_OPENGL=ON -DSDL_OPENGLES=ON
  cp -r "$tree/src/video/khronos/GLES2" "$tree/src/video/khronos/KHR" "$prefix/include/"
  printf '%s\n' "prefix=$prefix" 'includedir=${prefix}/include' '' 'Name: glesv2' \
    'Description: OpenGL ES 2.0 headers' 'Version: 2.0' 'Cflags: -I${includedir}' \
    >"$prefix/lib/pkgconfig/glesv2.pc"
}

# SDL ships its configuration for Emscripten (include/SDL_config_emscripten.h), so its sources are
# compiled directly: its CMake configuration runs some hundred checks, each a compiler run, and
# took 10 to 11 minutes here. Compiled: the common code, and of the backends those that
# configuration names (Emscripten's video, audio, joystick, power and file system; the disk and
# dummy audio drivers; generic threads and Unix timers; OpenGL ES 2 for the renderer).
recipe_sdl2_web() {
  local tree=$1 objects=$1-objects dir
  local source_dirs=(. atomic audio audio/disk audio/dummy audio/emscripten cpuinfo dynapi events
    file filesystem/emscripten haptic haptic/dummy joystick joystick/emscripten libm loadso/dlopen
    locale locale/emscripten misc misc/emscripten power power/emscripten render render/opengles2
    render/software sensor sensor/dummy stdlib thread thread/generic timer timer/unix video
    video/emscripten video/yuv2rgb)
  mkdir -p "$objects"
  for dir in "${source_dirs[@]}"; do
    ls "$tree/src/$dir"/*.c | sed 's|/\./|/|'
  done | xargs -P "$jobs" -I {} sh -c \
    'emcc -O2 -c -I"$1/include" -DNDEBUG "$2" -o "$3/$(echo "${2#$1/src/}" | tr / _).o"' \
    sh "$tree" {} "$objects" >"$tree.log" 2>&1 || { grep -m 20 error "$tree.log" >&2; return 1; }
  mkdir -p "$prefix/lib" "$prefix/include/SDL2"
  emar rcs "$prefix/lib/libSDL2.a" "$objects"/*.o
  cp "$tree"/include/*.h "$prefix/include/SDL2/"
  recipe_package_file SDL2 SDL2::SDL2 STATIC "SDL 2 for Emscripten, static." \
    'IMPORTED_LOCATION "${CMAKE_CURRENT_LIST_DIR}/../../libSDL2.a"' \
    'INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_CURRENT_LIST_DIR}/../../../include/SDL2"'
  # Emscripten's own OpenGL ES 2.0 headers serve the game's GL function table.
  mkdir -p "$prefix/lib/pkgconfig"
  printf '%s\n' "prefix=$prefix" '' 'Name: glesv2' 'Description: OpenGL ES 2.0 (WebGL 1)' \
    'Version: 2.0' 'Cflags:' >"$prefix/lib/pkgconfig/glesv2.pc"
}
