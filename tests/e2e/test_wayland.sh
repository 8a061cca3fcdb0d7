#!/usr/bin/env bash
# The game as a native Wayland client of sway (headless, with Debian's default configuration, on a
# 2560 x 1440 screen), with real input through sway's virtual keyboard and pointer:
#  - its window is an xdg_shell toplevel, not an X11 window of Xwayland, whose app id is the
#    application id; sway floats it at 675 x 675, as it does every window of a fixed size, and it
#    shows the Blue room identical, pixel for pixel, to the game's frame on X11;
#  - a click on the speaker button mutes, a second one unmutes;
#  - F11 makes it fullscreen: the frame scaled by 2, centred on black, pixel for pixel, whose
#    scaled speaker button answers clicks; Alt+Enter brings back the floating 675 x 675 window
#    with the same picture;
#  - tiled by the player (floating off), the window keeps its 675 x 675, which sway centres in
#    the tile, showing the same picture; floating again, it is the same 675 x 675 window;
#  - holding D walks the player into the Green room;
#  - moved to another workspace, where sway no longer shows it, the game goes on, and sway's close
#    request (its kill command) ends it within half a second with status 0; a normal run writes
#    nothing to standard error;
#  - the same game as an X11 client of sway's Xwayland (the way SDL picks when both are there) is
#    sway's xwayland window with the application id as its class, showing the same Blue room, and
#    closes the same way;
#  - then, while two spinning processes keep both processors busy, ten more games each play three
#    seconds with keys held and must be gone within half a second of the close request, with
#    status 0. Each starts after the keyboard last typed on (the previous game's wtype) has gone,
#    so sway gives it the focus with keyboard modifiers but no keymap, which crashed SDL 2.26 (see
#    src/platform/desktop/keymap_guard.cpp).
# Needs sway, sway-backgrounds, grim, wtype, jq, Xvfb (for the X11 reference) and ImageMagick.
source "$(dirname "$0")/lib.sh"
GAME=$1
X11_CLOSE_REQUEST=$2
SWAY_CLOSE_REQUEST=$4
WAYLAND_POINTER=$5
SCREEN=2560x1440
TRIES=10
# Where fullscreen shows the picture on that screen: scaled by the largest whole factor that fits,
# centred.
SCREEN_WIDTH=${SCREEN%x*}
SCREEN_HEIGHT=${SCREEN#*x}
FACTOR=$(((SCREEN_WIDTH < SCREEN_HEIGHT ? SCREEN_WIDTH : SCREEN_HEIGHT) / 675))
PICTURE_X=$(((SCREEN_WIDTH - FACTOR * 675) / 2))
PICTURE_Y=$(((SCREEN_HEIGHT - FACTOR * 675) / 2))

# Waits (up to 10 s) until the jq condition $2 holds for the window $1's node.
wait_for_node() {
  local window=$1 condition=$2
  for _ in $(seq 1 100); do
    [[ "$(sway_node "$window" | jq "$condition")" == true ]] && return 0
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended: $(cat "$WORK_DIR/stderr")"
    sleep 0.1
  done
  fail "the window never met $condition: $(sway_node "$window")"
}

# Requires the screenshot $1 of the whole screen to be the reference frame scaled and centred on
# black.
expect_scaled_reference() {
  local shot=$1 differ
  scaled_frame_on_black "$WORK_DIR/reference.png" "$FACTOR" "$PICTURE_X" "$PICTURE_Y" "$SCREEN" \
    "$WORK_DIR/expected.png"
  differ=$(differing_pixels "$shot" "$WORK_DIR/expected.png")
  if [[ "$differ" != 0 ]]; then
    mkdir -p "${E2E_KEEP_DIR:-/tmp}"
    cp "$shot" "$WORK_DIR/expected.png" "${E2E_KEEP_DIR:-/tmp}/"
    fail "fullscreen differs from the frame scaled by $FACTOR and centred in $differ pixels (kept in ${E2E_KEEP_DIR:-/tmp})"
  fi
  echo "fullscreen on $SCREEN: the frame scaled by $FACTOR and centred on black, pixel for pixel"
}

# The reference: the game's Blue room on X11.
start_display
save_blue_room "$GAME" "$X11_CLOSE_REQUEST" "$WORK_DIR/reference.png"
stop_display

start_sway "$SCREEN"
start_game "$GAME" -u DRUVEL_LOG SDL_AUDIODRIVER=dummy
window=$(wait_for_blue_room 30)
node=$(sway_node "$window")
[[ "$(jq -r .shell <<<"$node")" == xdg_shell ]] ||
  fail "the window is not a native Wayland (xdg_shell) window: $node"
[[ -n "${DRUVEL_APP_ID:-}" ]] || fail "DRUVEL_APP_ID is not set"
[[ "$(jq -r .app_id <<<"$node")" == "$DRUVEL_APP_ID" ]] ||
  fail "the window's app id is not the application id $DRUVEL_APP_ID: $node"
[[ "$(jq -r .type <<<"$node")" == floating_con ]] || fail "sway did not float the window: $node"
expect_blue_room "$window" "$WORK_DIR/reference.png" wayland
read -r left top < <(window_origin "$window")

# The speaker button, 18 x 22 pixels at (8, 8) of the frame.
button="18x22+$((left + 8))+$((top + 8))"
screenshot_area "$button" "$WORK_DIR/note.png"
sway_pointer click $((left + 17)) $((top + 19))
sleep 1
screenshot_area "$button" "$WORK_DIR/crossed.png"
(($(differing_pixels "$WORK_DIR/note.png" "$WORK_DIR/crossed.png") > 0)) ||
  fail "a click on the speaker button did not mute"
sway_pointer click $((left + 17)) $((top + 19))
park_pointer
sleep 1
screenshot_area "$button" "$WORK_DIR/unmuted.png"
[[ "$(differing_pixels "$WORK_DIR/note.png" "$WORK_DIR/unmuted.png")" == 0 ]] ||
  fail "a second click on the speaker button did not unmute"
echo "speaker button: a click mutes, a second one unmutes"

wtype -k F11
wait_for_node "$window" ".fullscreen_mode == 1 and .window_rect.width == $SCREEN_WIDTH and .window_rect.height == $SCREEN_HEIGHT"
sleep 1
screenshot_area "$SCREEN+0+0" "$WORK_DIR/fullscreen.png"
hide_pointer_corner "$WORK_DIR/fullscreen.png"
expect_scaled_reference "$WORK_DIR/fullscreen.png"
# The speaker button where the scaled picture shows it.
scaled_button="$((18 * FACTOR))x$((22 * FACTOR))+$((PICTURE_X + 8 * FACTOR))+$((PICTURE_Y + 8 * FACTOR))"
screenshot_area "$scaled_button" "$WORK_DIR/scaled-note.png"
sway_pointer click $((PICTURE_X + 17 * FACTOR)) $((PICTURE_Y + 19 * FACTOR))
sleep 1
screenshot_area "$scaled_button" "$WORK_DIR/scaled-crossed.png"
(($(differing_pixels "$WORK_DIR/scaled-note.png" "$WORK_DIR/scaled-crossed.png") > 0)) ||
  fail "a click on the scaled speaker button in fullscreen did not mute"
sway_pointer click $((PICTURE_X + 17 * FACTOR)) $((PICTURE_Y + 19 * FACTOR))
park_pointer
sleep 1
screenshot_area "$scaled_button" "$WORK_DIR/scaled-unmuted.png"
[[ "$(differing_pixels "$WORK_DIR/scaled-note.png" "$WORK_DIR/scaled-unmuted.png")" == 0 ]] ||
  fail "a second click on the scaled speaker button did not unmute"
echo "fullscreen: the scaled speaker button mutes and unmutes"

wtype -M alt -k Return -m alt
wait_for_node "$window" ".fullscreen_mode == 0 and .type == \"floating_con\" and .window_rect.width == 675 and .window_rect.height == 675"
[[ "$(window_origin "$window")" == "$left $top" ]] || fail "the window came back at $(window_origin "$window"), not at $left $top"
expect_blue_room "$window" "$WORK_DIR/reference.png" windowed-again

# Tiled, the window keeps its 675 x 675 (its surface's geometry), which sway centres in the tile.
swaymsg "[con_id=$window] floating disable" >/dev/null
wait_for_node "$window" '.type == "con" and .window_rect.width > 675 and .geometry.width == 675 and .geometry.height == 675'
sleep 1
read -r tile_left tile_top < <(window_origin "$window")
read -r tile_width tile_height <<<"$(window_size "$window" | tr x ' ')"
screenshot_area "675x675+$((tile_left + (tile_width - 675) / 2))+$((tile_top + (tile_height - 675) / 2))" \
  "$WORK_DIR/tiled.png"
[[ "$(differing_pixels "$WORK_DIR/reference.png" "$WORK_DIR/tiled.png")" == 0 ]] ||
  fail "tiled in ${tile_width}x$tile_height, the window does not show the reference frame at its centre"
echo "tiled: the 675 x 675 window centred in its ${tile_width}x$tile_height tile, identical to the reference"

swaymsg "[con_id=$window] floating enable" >/dev/null
wait_for_node "$window" '.type == "floating_con" and .window_rect.width == 675 and .window_rect.height == 675'
read -r left top < <(window_origin "$window")
wtype -P d -s 20000 -p d &
walking=$!
# The centre of cell (7, 7), open space in both rooms, turns from the Blue room's shade to the
# Green room's.
wait_for_pixel "$((left + 337)) $((top + 337))" "$GREEN_BACKGROUND" 20
# Its keyboard goes away with D still down: what comes next starts with the keyboard last typed
# on gone.
kill "$walking"
wait "$walking" 2>/dev/null || true
echo "holding D walked the player into the Green room"

swaymsg "[con_id=$window] move container to workspace 2" >/dev/null
wait_for_node "$window" '.visible == false'
sleep 1
kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended on another workspace: $(cat "$WORK_DIR/stderr")"
close_within_half_a_second "$window" "$SWAY_CLOSE_REQUEST"
[[ ! -s "$WORK_DIR/stderr" ]] || fail "unexpected output on standard error: $(cat "$WORK_DIR/stderr")"
echo "closed by sway on another workspace $CLOSE_TOOK ms after its request, status 0"
swaymsg "workspace 1" >/dev/null

use_sway_xwayland
start_game "$GAME" -u DRUVEL_LOG SDL_AUDIODRIVER=dummy
window=$(wait_for_blue_room 30)
node=$(sway_node "$window")
[[ "$(jq -r .shell <<<"$node")" == xwayland ]] || fail "the X11 game is not an Xwayland window: $node"
[[ "$(jq -r .window_properties.class <<<"$node")" == "$DRUVEL_APP_ID" ]] ||
  fail "the Xwayland window's class is not the application id $DRUVEL_APP_ID: $node"
expect_blue_room "$window" "$WORK_DIR/reference.png" xwayland
close_within_half_a_second "$window" "$SWAY_CLOSE_REQUEST"
[[ ! -s "$WORK_DIR/stderr" ]] || fail "unexpected output on standard error: $(cat "$WORK_DIR/stderr")"
echo "Xwayland: closed by sway $CLOSE_TOOK ms after its request, status 0"
unset DISPLAY
GAME_VIDEO_DRIVER=wayland

load_machine 2
times=()
for try in $(seq 1 $TRIES); do
  start_game "$GAME" SDL_AUDIODRIVER=dummy
  window=$(wait_for_window)
  play_with_keys "$window"
  kill -0 "$GAME_PID" 2>/dev/null || fail "try $try: the game ended on its own: $(cat "$WORK_DIR/stderr")"
  close_within_half_a_second "$window" "$SWAY_CLOSE_REQUEST"
  release_keys
  times+=("$CLOSE_TOOK")
done
echo "busy closes: $TRIES of $TRIES ended; milliseconds from request to exit: ${times[*]}"
echo "wayland test passed"
