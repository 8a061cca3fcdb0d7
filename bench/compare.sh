#!/usr/bin/env bash
# The game against the least its jobs need, measured side by side in one run on this machine:
#
#   start-up     process start to the first frame on screen: the game against minimal_gl atlas
#                (a 675 x 675 ES 2.0 window that compiles one shader pair and uploads a
#                1024 x 1024 texture before its first frame)
#   memory       peak resident memory a second after that first frame, same pair
#   frame rate   frames presented per second in steady play (the game standing in the Blue room)
#                against minimal_gl quads (four textured, blended quads a frame)
#   allocations  heap allocations per second in the same runs, the GL driver's included
#   decoding     the game's own music to 16-bit samples: the game's loader against libvorbisfile
#   mixing       one mixing pass, per output sample and voice, against a plain saturating add
#
# Usage: bench/compare.sh [rounds]   (default 5). NAME=value pairs in the environment reach both
# programs (e.g. SDL_VIDEO_X11_FORCE_EGL=1 for EGL). The two programs of a pair run one after the
# other, in alternating order, against one private Xvfb that a GL client has warmed first (the
# first GL client of a fresh server is several times slower than later ones). Each figure is
# printed with its median and range over the rounds; ratios are taken round by round.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}

scripts/setup.sh --with-tests
cmake --preset release >/dev/null
cmake --build build/release --target druvel minimal_gl first_frame present_probe malloc_probe mix_bench >/dev/null
game=$PWD/build/release/druvel
minimal=$PWD/build/release/bench/minimal_gl
first_frame=$PWD/build/release/bench/first_frame
probes="$PWD/build/release/bench/libmalloc_probe.so:$PWD/build/release/tests/libpresent_probe.so"
source tests/e2e/lib.sh
export SDL_AUDIODRIVER=dummy

# Frames per second and allocations per second of a program in steady state: the probes' counts
# two seconds after its window appeared and five seconds later.
steady_rates() {
  local counts=$WORK_DIR/counts
  rm -f "$counts"
  env LD_PRELOAD="$probes" PRESENT_PROBE_COUNT_FILE="$counts" "$@" >/dev/null 2>&1 &
  GAME_PID=$!
  wait_for_window >/dev/null
  sleep 2
  read -r f1 s1 a1 <"$counts"
  sleep 5
  read -r f2 s2 a2 <"$counts"
  kill "$GAME_PID"
  wait "$GAME_PID" 2>/dev/null || true
  GAME_PID=""
  awk -v f="$((f2 - f1))" -v a="$((a2 - a1))" -v s1="$s1" -v s2="$s2" \
    'BEGIN { printf "%.1f %.0f\n", f / (s2 - s1), a / (s2 - s1) }'
}

# "median (min–max)" of the numbers on standard input.
summary() {
  sort -g | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.4g (%.4g–%.4g)", m, v[1], v[NR] }'
}

start_display
"$minimal" quads >/dev/null 2>&1 &
warm=$!
sleep 2
kill "$warm"
wait "$warm" 2>/dev/null || true

results=$WORK_DIR/results
: >"$results"
for round in $(seq 1 "$rounds"); do
  order=(game minimal)
  ((round % 2 == 0)) && order=(minimal game)
  for who in "${order[@]}"; do
    if [[ "$who" == game ]]; then
      read -r ms kib < <("$first_frame" "$game")
      read -r fps allocs < <(steady_rates "$game")
    else
      read -r ms kib < <("$first_frame" "$minimal" atlas)
      read -r fps allocs < <(steady_rates "$minimal" quads)
    fi
    echo "$round $who $ms $kib $fps $allocs" >>"$results"
    echo "round $round, $who: start-up $ms ms, peak $((kib / 1024)) MiB, $fps frames/s, $allocs allocations/s" >&2
  done
done

mib() { awk '{ print $1 / 1024 }'; }
column_of() { awk -v who="$1" -v c="$2" '$2 == who { print $c }' "$results"; }
ratio_of() {
  awk -v c="$1" -v op="$2" '{ v[$1, $2] = $c } END {
    for (r = 1; (r, "game") in v; ++r)
      print (op == "-") ? v[r, "game"] - v[r, "minimal"] : v[r, "game"] / v[r, "minimal"] }' "$results"
}

echo
printf '%-34s %-26s %-26s %s\n' figure game "least the job needs" "game against it"
printf '%-34s %-26s %-26s %s\n' "start-up to first frame (ms)" "$(column_of game 3 | summary)" \
  "$(column_of minimal 3 | summary)" "$(ratio_of 3 / | summary)×"
printf '%-34s %-26s %-26s %s\n' "peak resident memory (MiB)" "$(column_of game 4 | mib | summary)" \
  "$(column_of minimal 4 | mib | summary)" "+$(ratio_of 4 - | mib | summary) MiB"
printf '%-34s %-26s %-26s %s\n' "frames per second" "$(column_of game 5 | summary)" \
  "$(column_of minimal 5 | summary)" "$(ratio_of 5 / | summary)×"
printf '%-34s %-26s %-26s %s\n' "heap allocations per second" "$(column_of game 6 | summary)" \
  "$(column_of minimal 6 | summary)" "+$(ratio_of 6 - | summary)/s"

echo
echo "Decoding and mixing (Google Benchmark, ${rounds} repetitions):"
build/release/bench/mix_bench --benchmark_repetitions="$rounds" --benchmark_report_aggregates_only=true \
  --benchmark_filter='Decode|Mix'
