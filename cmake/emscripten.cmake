# Compiles for the web with Debian's Emscripten (WebAssembly, WebGL 1). The libraries come from one
# prefix, named by the environment variable DRUVEL_WEB_PREFIX (scripts/web.sh builds it); nothing
# is taken from the build machine's own /usr.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

if(DEFINED ENV{DRUVEL_WEB_PREFIX})
  list(PREPEND CMAKE_FIND_ROOT_PATH $ENV{DRUVEL_WEB_PREFIX})
  # pkg-config reads only the prefix's .pc files, never the build machine's.
  set(ENV{PKG_CONFIG_LIBDIR} $ENV{DRUVEL_WEB_PREFIX}/lib/pkgconfig:$ENV{DRUVEL_WEB_PREFIX}/share/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()

# Programs built here run under Node.js (CMake's own checks among them). From Node.js 18 on, a
# program of Emscripten 3.1.6 would fetch its .wasm as a URL unless fetch is off.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/node --no-experimental-fetch)
