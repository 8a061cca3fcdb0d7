# Shared by the benchmarks of the whole game in its window (bench/compare.sh,
# bench/video_drivers.sh, bench/cpu_per_second.sh): installs what is missing, builds the release
# game, the end-to-end tools and the baseline programs, and exports the variables through which
# bench/windowed.py (on the end-to-end harness, tests/harness) finds them. Source it from the
# clone's root.
scripts/setup.sh --with-tests
source tests/harness/release_tools.sh
cmake --build --preset release --target minimal_gl first_frame malloc_probe mix_bench >/dev/null
export BENCH_MINIMAL_GL=$PWD/build/release/bench/minimal_gl
export BENCH_FIRST_FRAME=$PWD/build/release/bench/first_frame
export BENCH_MALLOC_PROBE=$PWD/build/release/bench/libmalloc_probe.so
export BENCH_MIX_BENCH=$PWD/build/release/bench/mix_bench
