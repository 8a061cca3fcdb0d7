#!/usr/bin/env bash
# The release game on each way it can show its window on Linux, measured side by side in one run:
#
#   x11        SDL's X11 driver in Xvfb, the baseline every other test uses
#   wayland    SDL's Wayland driver, a native client of a headless sway (pixman)
#   xwayland   SDL's X11 driver through the same sway's Xwayland
#
# For each: frames presented per second in steady play (the game standing in the Blue room,
# counted by the present probe two seconds after the window appeared and five seconds later),
# whether the Blue room is identical, pixel for pixel, to the Xvfb game's, and how long the close
# request (the X11 one in Xvfb, sway's kill command under sway) took to end the game. Under sway a
# player has the choice between the last two, so their frame rates are also compared directly.
#
# Usage: bench/video_drivers.sh [rounds]   (default 5). The three run one after the other in an
# order that turns each round, on one Xvfb and one sway (both 1920 x 1080) that a game has warmed
# first. Each figure is printed with its median and range over the rounds; the frame-rate ratios
# are taken round by round.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}

source bench/lib.sh

SCREEN=1920x1080
start_display "$SCREEN"
xvfb_display=$DISPLAY
save_blue_room "$game" "$x11_close_request" "$WORK_DIR/reference.png"
start_sway "$SCREEN"
use_sway_xwayland
xwayland_display=$DISPLAY

# Points the helpers and the game at the driver $1.
use_driver() {
  case $1 in
    x11) WINDOW_SYSTEM=x11 GAME_VIDEO_DRIVER=x11 DISPLAY=$xvfb_display CLOSE_REQUEST=$x11_close_request ;;
    wayland) WINDOW_SYSTEM=sway GAME_VIDEO_DRIVER=wayland DISPLAY="" CLOSE_REQUEST=$sway_close_request ;;
    xwayland) WINDOW_SYSTEM=sway GAME_VIDEO_DRIVER=x11 DISPLAY=$xwayland_display CLOSE_REQUEST=$sway_close_request ;;
  esac
}

# One run of the game on the current driver: prints frames per second, the pixels differing from
# the reference, and the close's milliseconds.
measure() {
  local counts=$WORK_DIR/counts window f1 s1 f2 s2 differing
  rm -f "$counts"
  start_game "$game" LD_PRELOAD="$probe" PRESENT_PROBE_COUNT_FILE="$counts"
  window=$(wait_for_blue_room 30)
  sleep 1
  screenshot_window "$window" "$WORK_DIR/shown.png"
  differing=$(differing_pixels "$WORK_DIR/reference.png" "$WORK_DIR/shown.png")
  sleep 1
  read -r f1 s1 <"$counts"
  sleep 5
  read -r f2 s2 <"$counts"
  close_within_half_a_second "$window" "$CLOSE_REQUEST"
  awk -v f="$((f2 - f1))" -v s1="$s1" -v s2="$s2" -v d="$differing" -v c="$CLOSE_TOOK" \
    'BEGIN { printf "%.1f %s %s\n", f / (s2 - s1), d, c }'
}

# A first game on each, so that no driver pays for a cold server.
for driver in x11 wayland xwayland; do
  use_driver "$driver"
  measure >/dev/null
done

results=$WORK_DIR/results
: >"$results"
drivers=(x11 wayland xwayland)
for round in $(seq 1 "$rounds"); do
  for i in 0 1 2; do
    driver=${drivers[$(((round + i) % 3))]}
    use_driver "$driver"
    read -r fps differing took < <(measure)
    echo "$round $driver $fps $differing $took" >>"$results"
    echo "round $round, $driver: $fps frames/s, $differing pixels differ, closed in $took ms" >&2
  done
done

column_of() { awk -v who="$1" -v c="$2" '$2 == who { print $c }' "$results"; }
# Frame rate of $1 over that of $2, round by round.
ratio_of() {
  awk -v who="$1" -v base="$2" '{ v[$1, $2] = $3 } END {
    for (r = 1; (r, who) in v; ++r) print v[r, who] / v[r, base] }' "$results"
}

echo
printf '%-10s %-24s %-24s %-18s %s\n' driver "frames per second" "against x11 in Xvfb" "pixels differing" \
  "close (ms)"
for driver in "${drivers[@]}"; do
  printf '%-10s %-24s %-24s %-18s %s\n' "$driver" "$(column_of "$driver" 3 | summary)" \
    "$(ratio_of "$driver" x11 | summary)" "$(column_of "$driver" 4 | summary)" \
    "$(column_of "$driver" 5 | summary)"
done
echo "under sway, native Wayland against Xwayland: $(ratio_of wayland xwayland | summary) times the frames"
