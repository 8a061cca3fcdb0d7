# Shared by the benchmarks of the whole game in its window (bench/video_drivers.sh,
# bench/cpu_per_second.sh): the release game built with the probe and the tools they drive it
# with, the end-to-end tests' helpers (tests/e2e/lib.sh: X server, sway, the game, and the cleanup
# of all of them on exit), and the summary of a figure over the rounds. Source it from the clone's
# root; it installs what is missing and builds before it returns. Sound goes to SDL's dummy driver.

scripts/setup.sh --with-tests
cmake --preset release >/dev/null
cmake --build build/release --target druvel present_probe x11_close_request sway_close_request \
  wayland_pointer >/dev/null
game=$PWD/build/release/druvel
probe=$PWD/build/release/tests/libpresent_probe.so
x11_close_request=$PWD/build/release/tests/x11_close_request
sway_close_request=$PWD/build/release/tests/sway_close_request
WAYLAND_POINTER=$PWD/build/release/tests/wayland_pointer
source tests/e2e/lib.sh
export SDL_AUDIODRIVER=dummy

# "median (min–max)" of the numbers on standard input.
summary() {
  sort -g | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.4g (%.4g–%.4g)", m, v[1], v[NR] }'
}
