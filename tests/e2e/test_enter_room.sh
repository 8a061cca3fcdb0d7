#!/usr/bin/env bash
# Real key presses move the player: holding D walks it along the floor of the Blue room into the
# Green block, and the game zooms into the Green room, whose light shade then fills the open space.
source "$(dirname "$0")/lib.sh"
GAME=$1

start_display
start_game "$GAME" SDL_AUDIODRIVER=dummy
window=$(wait_for_window)
read -r left top < <(window_origin "$window")

# The centre of cell (7, 7), open space in both rooms.
open_cell="$((left + 337)) $((top + 337))"
wait_for_pixel "$open_cell" "$BLUE_BACKGROUND" 20

focus_window "$window"
xdotool keydown d
trap 'xdotool keyup d 2>/dev/null || true; cleanup' EXIT
wait_for_pixel "$open_cell" "$GREEN_BACKGROUND" 20
xdotool keyup d
kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended: $(cat "$WORK_DIR/stderr")"
[[ ! -s "$WORK_DIR/stderr" ]] || fail "unexpected output on standard error: $(cat "$WORK_DIR/stderr")"
echo "enter room test passed"
