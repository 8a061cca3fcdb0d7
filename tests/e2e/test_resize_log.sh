#!/usr/bin/env bash
# With DRUVEL_LOG=info a size change of the window (here forced through the X server) writes one
# info record "Resize to WxH" with the target druvel::platform::native, and the game runs on. The
# context is OpenGL ES (no record of the desktop OpenGL fallback).
source "$(dirname "$0")/lib.sh"
GAME=$1
CLOSE_REQUEST=$2

start_display
start_game "$GAME" DRUVEL_LOG=info SDL_AUDIODRIVER=dummy
window=$(wait_for_window)
sleep 0.5
xdotool windowsize "$window" 500 400
for _ in $(seq 1 50); do
  grep -q "Resize to" "$WORK_DIR/stderr" && break
  sleep 0.1
done
grep -E "info druvel::platform::native\] Resize to 500x400$" "$WORK_DIR/stderr" >/dev/null ||
  fail "no resize record: $(cat "$WORK_DIR/stderr")"
kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended after the resize"
# Mesa gives OpenGL ES 2.0 here: the desktop OpenGL fallback must not have been taken.
! grep -q "No OpenGL ES 2.0 context" "$WORK_DIR/stderr" || fail "fell back to desktop OpenGL: $(cat "$WORK_DIR/stderr")"
"$CLOSE_REQUEST" "$window"
wait_for_exit
[[ "$EXIT_STATUS" == 0 ]] || fail "exit status $EXIT_STATUS"
echo "resize log test passed"
