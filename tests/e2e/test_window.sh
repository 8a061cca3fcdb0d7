#!/usr/bin/env bash
# The real game in a real X server: a 675 x 675 window titled "Druvel" that cannot be resized
# appears, a close request (what a window manager's close button sends) ends the process with
# status 0, and a normal run writes nothing to standard error.
source "$(dirname "$0")/lib.sh"
GAME=$1
CLOSE_REQUEST=$2

start_display
start_game "$GAME" -u DRUVEL_LOG SDL_AUDIODRIVER=dummy
window=$(wait_for_window)

geometry=$(xwininfo -id "$window")
width=$(awk '/Width:/ {print $2}' <<<"$geometry")
height=$(awk '/Height:/ {print $2}' <<<"$geometry")
[[ "$width" == 675 && "$height" == 675 ]] || fail "client area is ${width}x${height}, not 675x675"
[[ "$(xdotool getwindowname "$window")" == "Druvel" ]] || fail "window title is not Druvel"
# Not resizable: the window tells the window manager that its smallest and largest sizes are both
# 675 x 675.
hints=$(xprop -id "$window" WM_NORMAL_HINTS)
grep -q "program specified minimum size: 675 by 675" <<<"$hints" || fail "no 675 x 675 minimum size: $hints"
grep -q "program specified maximum size: 675 by 675" <<<"$hints" || fail "no 675 x 675 maximum size: $hints"

# Let a few frames be drawn before asking the window to close.
sleep 1
kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended on its own: $(cat "$WORK_DIR/stderr")"
"$CLOSE_REQUEST" "$window" || fail "could not send the close request"
wait_for_exit
[[ "$EXIT_STATUS" == 0 ]] || fail "exit status $EXIT_STATUS after a close request"
[[ ! -s "$WORK_DIR/stderr" ]] || fail "unexpected output on standard error: $(cat "$WORK_DIR/stderr")"
echo "window test passed"
