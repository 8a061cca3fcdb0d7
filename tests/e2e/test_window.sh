#!/usr/bin/env bash
# The real game in a real X server: a 675 x 675 window titled "Druvel" that cannot be resized
# and carries the game's 64 x 64 icon appears, a close request (what a window manager's close
# button sends) ends the process with status 0, and a normal run writes nothing to standard error.
# Needs xdotool, xwininfo and xprop (x11-utils) and ImageMagick's convert.
source "$(dirname "$0")/lib.sh"
GAME=$1
CLOSE_REQUEST=$2
ICON_PNG="$E2E_DIR/../../assets/icons/druvel-64.png"

# The numbers of the window's _NET_WM_ICON, one a line: width, height, then one ARGB value a pixel,
# rows top first. Nothing when the window has no icon.
window_icon() {
  xprop -id "$1" -notype -f _NET_WM_ICON 32c '=$0+\n' _NET_WM_ICON | sed -n 's/^_NET_WM_ICON=//p' | tr -d ' ' | tr ',' '\n'
}

# The same numbers for a PNG: its size, then its pixels as ARGB.
png_icon() {
  convert "$1" -format '%w\n%h\n' info:
  convert "$1" -depth 8 rgba:- | od -An -v -tu1 -w4 | awk '{ printf "%.0f\n", $4 * 16777216 + $1 * 65536 + $2 * 256 + $3 }'
}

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
# The icon is the built-in 64 x 64 drawing, every pixel of it.
icon=$(window_icon "$window")
[[ -n "$icon" ]] || fail "the window has no icon: $(xprop -id "$window" _NET_WM_ICON 2>&1)"
[[ "$(head -n 2 <<<"$icon" | paste -sd x)" == 64x64 ]] ||
  fail "the icon is $(head -n 2 <<<"$icon" | paste -sd x), not 64x64"
[[ "$icon" == "$(png_icon "$ICON_PNG")" ]] || fail "the icon's pixels are not those of assets/icons/druvel-64.png"

# The window's class is the application id, which names the desktop entry (SDL's default would be
# the program's file name).
[[ -n "${DRUVEL_APP_ID:-}" ]] || fail "DRUVEL_APP_ID is not set"
class=$(xprop -id "$window" WM_CLASS)
[[ "$class" == "WM_CLASS(STRING) = \"$DRUVEL_APP_ID\", \"$DRUVEL_APP_ID\"" ]] ||
  fail "the window's class is not the application id $DRUVEL_APP_ID: $class"

# Let a few frames be drawn before asking the window to close.
sleep 1
kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended on its own: $(cat "$WORK_DIR/stderr")"
"$CLOSE_REQUEST" "$window" || fail "could not send the close request"
wait_for_exit
[[ "$EXIT_STATUS" == 0 ]] || fail "exit status $EXIT_STATUS after a close request"
[[ ! -s "$WORK_DIR/stderr" ]] || fail "unexpected output on standard error: $(cat "$WORK_DIR/stderr")"
echo "window test passed"
