#!/usr/bin/env bash
# Closing ends the game even when a frame never finishes: a swap that never returns (as one stuck
# inside the GL driver would) is put into the real game, and the close request must still end it
# within half a second with status 0.
source "$(dirname "$0")/lib.sh"
GAME=$1
CLOSE_REQUEST=$2
PRESENT_PROBE=$3
TRIES=3

for try in $(seq 1 $TRIES); do
  start_display
  frames=$WORK_DIR/frames
  rm -f "$frames"
  start_game "$GAME" SDL_AUDIODRIVER=dummy LD_PRELOAD="$PRESENT_PROBE" PRESENT_PROBE_STALL_AFTER=1 \
    PRESENT_PROBE_COUNT_FILE="$frames"
  window=$(wait_for_window)
  play_with_keys "$window"
  # The stall began after one second of frames: by now the main thread is stuck in its swap.
  [[ -s "$frames" ]] || fail "try $try: the frame probe was not loaded into the game"
  stalled_at=$(cut -d' ' -f1 "$frames")
  sleep 0.5
  [[ "$(cut -d' ' -f1 "$frames")" == "$stalled_at" ]] || fail "try $try: frames are still being presented"
  kill -0 "$GAME_PID" 2>/dev/null || fail "try $try: the game ended on its own: $(cat "$WORK_DIR/stderr")"
  close_within_half_a_second "$window" "$CLOSE_REQUEST"
  xdotool keyup a 2>/dev/null || true
  echo "try $try: stuck after $stalled_at frames, ended $CLOSE_TOOK ms after the close request"
  stop_display
done
echo "stuck-frame close test passed"
