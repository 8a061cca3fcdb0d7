#!/usr/bin/env bash
# Closing ends the game, every time, also on a busy machine: in twenty tries, each with an X server
# of its own and with two spinning processes keeping both processors busy, the game plays for three
# seconds with keys held down and must be gone within half a second of the close request, with
# status 0.
source "$(dirname "$0")/lib.sh"
GAME=$1
CLOSE_REQUEST=$2
TRIES=20

load_machine 2
times=()
for try in $(seq 1 $TRIES); do
  start_display
  start_game "$GAME" SDL_AUDIODRIVER=dummy
  window=$(wait_for_window)
  play_with_keys "$window"
  kill -0 "$GAME_PID" 2>/dev/null || fail "try $try: the game ended on its own: $(cat "$WORK_DIR/stderr")"
  close_within_half_a_second "$window" "$CLOSE_REQUEST"
  xdotool keyup a 2>/dev/null || true
  times+=("$CLOSE_TOOK")
  stop_display
done
echo "close test passed: $TRIES of $TRIES tries ended; milliseconds from request to exit: ${times[*]}"
