#!/usr/bin/env bash
# Start-up time of the real game in a real X server: from starting the process to the first
# frame on screen (the Blue room's background at the centre of the window). Polls the screen, so
# the figure is good to a few tens of milliseconds.
#
#     bench/startup_time.sh build/release/druvel [runs]
set -euo pipefail
GAME=$1
RUNS=${2:-5}
source "$(dirname "$0")/../tests/e2e/lib.sh"
start_display

for run in $(seq 1 "$RUNS"); do
  begin=$(date +%s%N)
  start_game "$GAME" SDL_AUDIODRIVER=dummy
  while true; do
    id=$(xdotool search --onlyvisible --name '^Druvel$' 2>/dev/null | head -n 1 || true)
    if [[ -n "$id" ]]; then
      read -r left top < <(window_origin "$id")
      [[ "$(pixel $((left + 337)) $((top + 337)))" == "141,150,179" ]] && break
    fi
    sleep 0.005
  done
  end=$(date +%s%N)
  echo "run $run: $(((end - begin) / 1000000)) ms to the first frame"
  kill "$GAME_PID"
  wait "$GAME_PID" 2>/dev/null || true
  GAME_PID=""
done
