#!/usr/bin/env bash
# The real game built with ThreadSanitizer: a few seconds of play in Xvfb with keys, clicks on
# the speaker and sound through SDL's disk driver, then a close request. The game must end with
# status 0 and ThreadSanitizer must have reported nothing (TSAN_OPTIONS comes from the test
# preset, with the suppressions of races wholly inside libraries).
source "$(dirname "$0")/lib.sh"
GAME=$1
CLOSE_REQUEST=$2

start_display
audio=$WORK_DIR/audio.raw
start_game "$GAME" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$audio"
window=$(wait_for_window)
read -r left top <<<"$(window_origin "$window")"
play_with_keys "$window"
xdotool keyup a
for _ in 1 2 3; do
  xdotool mousemove $((left + 17)) $((top + 19)) click 1
  sleep 0.5
done
xdotool keydown d key space
sleep 1
xdotool keyup d
kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended during play: $(cat "$WORK_DIR/stderr")"
"$CLOSE_REQUEST" "$window" 10000 >/dev/null || fail "the game did not end after the close request"
wait_for_exit
grep -q ThreadSanitizer "$WORK_DIR/stderr" && fail "ThreadSanitizer reported: $(cat "$WORK_DIR/stderr")"
[[ "$EXIT_STATUS" == 0 ]] || fail "exit status $EXIT_STATUS: $(cat "$WORK_DIR/stderr")"
[[ -s "$audio" ]] || fail "no sound reached the disk driver"
echo "ThreadSanitizer play test passed: no reports, $(stat -c %s "$audio") bytes of sound"
