# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (the POSIX-threads variant, which
# gives std::thread and std::mutex). The libraries come from one prefix, named by the environment
# variable DRUVEL_MINGW_PREFIX (scripts/windows.sh builds it); nothing is taken from the build
# machine's own /usr.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(DRUVEL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${DRUVEL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DRUVEL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${DRUVEL_MINGW_TRIPLET}-windres)

if(DEFINED ENV{DRUVEL_MINGW_PREFIX})
  set(CMAKE_FIND_ROOT_PATH $ENV{DRUVEL_MINGW_PREFIX})
  # pkg-config reads only the prefix's .pc files, never the build machine's.
  set(ENV{PKG_CONFIG_LIBDIR} $ENV{DRUVEL_MINGW_PREFIX}/lib/pkgconfig:$ENV{DRUVEL_MINGW_PREFIX}/share/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Self-contained executables: the C++ runtime, libgcc and winpthreads are linked in, so the game
# and the tests start without MinGW's DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
