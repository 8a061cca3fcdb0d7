#!/usr/bin/env bash
# The game started with --vsync plays as the default game does: it shows the Blue room, real key
# presses walk the player into the Green room, and the close request ends it within half a second
# with status 0. While its window is hidden it shows no frame, yet a close still ends it within
# half a second with status 0: the close request and SIGTERM with the window unmapped, and the
# window manager's close with the window minimised (openbox). A window that comes back plays on.
source "$(dirname "$0")/lib.sh"
GAME=$1
CLOSE_REQUEST=$2
PRESENT_PROBE=$3
COUNTS=$WORK_DIR/counts

# Starts the --vsync game, with the present probe writing its count of frames about once a second
# while it shows frames, and prints its window once the Blue room shows.
start_vsync_game() {
  rm -f "$COUNTS"
  start_game "$GAME" SDL_AUDIODRIVER=dummy LD_PRELOAD="$PRESENT_PROBE" PRESENT_PROBE_COUNT_FILE="$COUNTS" \
    -- --vsync
}

# Holds D until the open space at the centre of cell (7, 7) of window $1 shows the Green room.
walk_into_green_room() {
  local window=$1 left top
  read -r left top < <(window_origin "$window")
  focus_window "$window"
  xdotool keydown d
  wait_for_pixel "$((left + 337)) $((top + 337))" "$GREEN_BACKGROUND" 20
  xdotool keyup d
}
trap 'xdotool keyup d 2>/dev/null || true; cleanup' EXIT

# Requires the hidden game to show no frame for two seconds: the probe, which writes after a frame
# once a second has passed since its last count, writes nothing new. The first second and a half
# lets a count of the frames shown before the window went away be written.
expect_no_frames_while_hidden() {
  local before after
  sleep 1.5
  before=$(cat "$COUNTS")
  sleep 2
  after=$(cat "$COUNTS")
  [[ "$before" == "$after" ]] || fail "the game showed frames while its window was $1 (count $before, then $after)"
  kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended while its window was $1: $(cat "$WORK_DIR/stderr")"
}

start_display

start_vsync_game
window=$(wait_for_blue_room 30)
walk_into_green_room "$window"
close_within_half_a_second "$window" "$CLOSE_REQUEST"
echo "shown: the player walked into the Green room; the close took $CLOSE_TOOK ms"

start_vsync_game
window=$(wait_for_blue_room 30)
xdotool windowunmap --sync "$window"
expect_no_frames_while_hidden unmapped
xdotool windowmap --sync "$window"
walk_into_green_room "$window"
xdotool windowunmap --sync "$window"
expect_no_frames_while_hidden "unmapped again"
close_within_half_a_second "$window" "$CLOSE_REQUEST"
echo "unmapped: no frames; back, the player walked into the Green room; unmapped again, the close took $CLOSE_TOOK ms"

start_vsync_game
window=$(wait_for_blue_room 30)
xdotool windowunmap --sync "$window"
expect_no_frames_while_hidden unmapped
kill -s TERM "$GAME_PID"
ends_with_success_within_half_a_second "SIGTERM"
echo "unmapped: SIGTERM ended the game with status 0"

start_window_manager
start_vsync_game
window=$(wait_for_blue_room 30)
xdotool windowminimize --sync "$window"
expect_no_frames_while_hidden minimised
close_within_half_a_second "$window" "$CLOSE_REQUEST" --window-manager
echo "minimised: no frames; the window manager's close took $CLOSE_TOOK ms"
echo "vsync test passed"
