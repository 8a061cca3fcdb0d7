#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the unit, real-GL and end-to-end
# tests in a debug build, the same (less end to end) under AddressSanitizer and
# UndefinedBehaviorSanitizer, the threaded tests and the real game under ThreadSanitizer, and a
# short run of the fuzzers of the room text and the sound loader.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --with-tests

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
