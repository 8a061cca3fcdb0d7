#!/usr/bin/env bash
# Without a display the game does not run invisibly: within a second it ends with a non-zero
# status and says that there is no display to show the window on.
source "$(dirname "$0")/lib.sh"
GAME=$1

status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy \
  timeout --signal=KILL 1 "$GAME" >"$WORK_DIR/stdout" 2>"$WORK_DIR/stderr" || status=$?
[[ "$status" != 137 ]] || fail "the game was still running a second after starting without a display"
[[ "$status" != 0 ]] || fail "the game ended with status 0 without a display"
grep -q "fatal error: there is no display to show the window on" "$WORK_DIR/stderr" ||
  fail "the error does not say that there is no display: $(cat "$WORK_DIR/stderr")"
echo "no-display test passed (status $status)"
