#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: first the game built as the play
# command builds it on a machine without the test libraries, then the unit, real-GL and
# end-to-end tests in a debug build, the same (less end to end) under AddressSanitizer and
# UndefinedBehaviorSanitizer, the threaded tests and the real game under ThreadSanitizer, and a
# short run of the fuzzers of the room text and the sound loader.
# Needs Debian 12 or Ubuntu; as root it installs the packages itself (scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --with-tests

# Playing must never need the test libraries: the release game, its asset tools and all that a
# plain `cmake --build` makes are built as scripts/play.sh configures them, with GoogleTest and
# Google Benchmark hidden from CMake, in a build folder of their own. It is configured afresh each
# time, as on a new clone (the cache alone goes: the compiled objects are kept).
build_without_test_libraries() {
  echo "=== play build, without GoogleTest and Google Benchmark"
  rm -f build/play-check/CMakeCache.txt
  cmake --preset release -B build/play-check -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
  cmake --build build/play-check
}

build_without_test_libraries
for preset in debug asan tsan fuzz; do
  echo "=== ${preset} build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done

status=0
for preset in debug asan tsan fuzz; do
  echo "=== ${preset} tests"
  ctest --preset "$preset" || status=1
done
exit $status
