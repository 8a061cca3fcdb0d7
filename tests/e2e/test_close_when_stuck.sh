#!/usr/bin/env bash
# Closing ends the game while its main thread never comes back from presenting a frame: the
# present probe replaces the swap with one that, after a second of play, waits forever inside the
# probe, outside SDL, Xlib, xcb and the GL driver and holding none of their locks. The close
# request must still end the game within half a second with status 0, however the game does it.
# Not covered: a swap that hangs inside Xlib, xcb or the driver while holding their locks.
source "$(dirname "$0")/lib.sh"
GAME=$1
CLOSE_REQUEST=$2
PRESENT_PROBE=$3
TRIES=3

# Waits (up to 10 s) for the probe's record that the swap has stopped returning; prints how many
# frames were presented before it.
wait_for_stall() {
  local record=$1
  for _ in $(seq 1 100); do
    if [[ -s "$record" ]]; then
      read -r word frames <"$record"
      [[ "$word" == stalled ]] || fail "the probe's stall record reads: $(cat "$record")"
      echo "$frames"
      return 0
    fi
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended before its swap stalled: $(cat "$WORK_DIR/stderr")"
    sleep 0.1
  done
  fail "the swap did not stall within 10 s (is the probe loaded?)"
}

for try in $(seq 1 $TRIES); do
  start_display
  stall_record=$WORK_DIR/stalled
  rm -f "$stall_record"
  start_game "$GAME" SDL_AUDIODRIVER=dummy LD_PRELOAD="$PRESENT_PROBE" PRESENT_PROBE_STALL_AFTER=1 \
    PRESENT_PROBE_STALL_FILE="$stall_record"
  window=$(wait_for_window)
  play_with_keys "$window"
  stalled_after=$(wait_for_stall "$stall_record")
  kill -0 "$GAME_PID" 2>/dev/null || fail "try $try: the game ended on its own: $(cat "$WORK_DIR/stderr")"
  close_within_half_a_second "$window" "$CLOSE_REQUEST"
  xdotool keyup a 2>/dev/null || true
  echo "try $try: stuck after $stalled_after frames, ended $CLOSE_TOOK ms after the close request"
  stop_display
done
echo "stuck-frame close test passed"
