#!/usr/bin/env bash
# The processor time the release game takes per second of play, with and without --vsync, measured
# side by side in one run on this machine:
#
#   default   frames as fast as the machine draws them
#   vsync     druvel --vsync: frames in step with the display (Xvfb tells no refresh rate: 60 Hz)
#   hidden    druvel --vsync with its window hidden, in % of one processor
#
# Each game stands in the Blue room; two seconds after the room showed (and, for hidden, after its
# window was unmapped with xdotool), its user and system time (utime + stime of /proc/<pid>/stat,
# every thread of the process) is read at both ends of a fixed stretch of wall-clock time, and the
# present probe counts the frames shown over the same stretch. The game is then closed with the
# close request (the X11 one in Xvfb, sway's kill command under sway), and the time the game took
# to end is printed too. Sound goes to SDL's dummy driver, as in bench/compare.sh.
#
# Usage: bench/cpu_per_second.sh [rounds] [seconds]   (default 5 rounds of 10 s stretches). The
# three run one after the other in an order that turns each round, on one private Xvfb that a
# game has warmed first. With BENCH_SWAY=1 the same three run again as native Wayland clients of a
# headless sway (hidden there: the window's workspace is not shown; SDL 2.26 tells a Wayland game
# nothing of that). Each figure is printed with its median and range over the rounds; the ratios
# of vsync to default are taken round by round.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
seconds=${2:-10}

source bench/lib.sh
ticks_per_second=$(getconf CLK_TCK)

# The game's user and system time so far, in clock ticks.
processor_ticks() {
  awk '{ print $14 + $15 }' "/proc/$GAME_PID/stat"
}

# Hides the game's window $1: unmapped on X11; under sway its workspace is left for another.
hide_window() {
  if [[ "$WINDOW_SYSTEM" == sway ]]; then
    swaymsg "[con_id=$1] move container to workspace hidden" >/dev/null
  else
    xdotool windowunmap --sync "$1"
  fi
}

# One run of the game as $1 (default, vsync or hidden): prints its processor milliseconds per
# second of play and its frames per second over the stretch, and how long the close took (ms).
measure() {
  local kind=$1 counts=$WORK_DIR/counts window arguments=() f1 s1 f2 s2 t1 t2 w1 w2
  rm -f "$counts"
  [[ "$kind" == default ]] || arguments=(--vsync)
  start_game "$game" LD_PRELOAD="$probe" PRESENT_PROBE_COUNT_FILE="$counts" -- "${arguments[@]}"
  window=$(wait_for_blue_room 30)
  [[ "$kind" != hidden ]] || hide_window "$window"
  sleep 2
  read -r f1 s1 <"$counts"
  t1=$(processor_ticks)
  w1=$(date +%s.%N)
  sleep "$seconds"
  t2=$(processor_ticks)
  w2=$(date +%s.%N)
  read -r f2 s2 <"$counts"
  close_within_half_a_second "$window" "$CLOSE_REQUEST"
  # A hidden game may show no frame over the stretch, and the probe then writes no new time.
  awk -v t="$((t2 - t1))" -v hz="$ticks_per_second" -v w1="$w1" -v w2="$w2" -v f="$((f2 - f1))" \
    -v s1="$s1" -v s2="$s2" -v c="$CLOSE_TOOK" 'BEGIN {
      printf "%.1f %.1f %s\n", 1000 * t / hz / (w2 - w1), (s2 > s1) ? f / (s2 - s1) : 0, c }'
}

# Column $2 of the results of kind $1.
column_of() { awk -v who="$1" -v c="$2" '$2 == who { print $c }' "$results"; }

# Runs the rounds on the window system $1 (x11 or sway) and prints its table.
measure_rounds() {
  local system=$1 kinds=(default vsync hidden) round i kind ms fps took
  results=$WORK_DIR/results-$system
  : >"$results"
  # A first game, so that no kind pays for a cold server.
  measure vsync >/dev/null
  for round in $(seq 1 "$rounds"); do
    for i in 0 1 2; do
      kind=${kinds[$(((round + i) % 3))]}
      read -r ms fps took < <(measure "$kind")
      echo "$round $kind $ms $fps $took" >>"$results"
      echo "$system round $round, $kind: $ms ms of processor time per second, $fps frames/s," \
        "closed in $took ms" >&2
    done
  done
  echo
  echo "$system: processor time per second of play (ms), median (range) of $rounds rounds of ${seconds} s"
  printf '  %-10s %-26s %-24s %s\n' kind "processor ms per second" "frames per second" "close (ms)"
  for kind in "${kinds[@]}"; do
    printf '  %-10s %-26s %-24s %s\n' "$kind" "$(column_of "$kind" 3 | summary)" \
      "$(column_of "$kind" 4 | summary)" "$(column_of "$kind" 5 | summary)"
  done
  echo "  vsync against default, round by round: $(awk '{ v[$1, $2] = $3 } END {
    for (r = 1; (r, "vsync") in v; ++r) print v[r, "vsync"] / v[r, "default"] }' "$results" | summary)×"
  echo "  hidden vsync game: $(column_of hidden 3 | awk '{ print $1 / 10 }' | summary) % of one processor"
}

start_display
WINDOW_SYSTEM=x11 GAME_VIDEO_DRIVER=x11 CLOSE_REQUEST=$x11_close_request
measure_rounds x11
if [[ "${BENCH_SWAY:-0}" == 1 ]]; then
  start_sway
  CLOSE_REQUEST=$sway_close_request
  measure_rounds sway
fi
