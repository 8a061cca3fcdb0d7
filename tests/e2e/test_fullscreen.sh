#!/usr/bin/env bash
# Fullscreen on screens of 1920 x 1080 and 2560 x 1440, with no window manager: F11 (a real key
# press) fills the screen with the windowed frame scaled by the largest whole factor that fits
# (1 and 2), centred on black, pixel for pixel what ImageMagick's nearest-neighbour resize of the
# windowed frame gives; a click on the scaled speaker button mutes and a second one unmutes, a
# click on the black border beside it does nothing; Alt+Enter brings back the 675 x 675 window
# showing exactly the windowed frame; and a close request in fullscreen ends the game with
# status 0. On a screen of 640 x 480, smaller than the frame, fullscreen shows the frame shrunk to
# 480 x 480 and centred, pixel for pixel the windowed frame sampled by the game's own rule, and a
# close request ends it with status 0. Needs xdotool, xwininfo and ImageMagick (import, convert,
# compare).
source "$(dirname "$0")/lib.sh"
GAME=$1
CLOSE_REQUEST=$2

# Waits (up to 10 s) until the window's client area is $2 (WxH) at $3 (X,Y).
wait_for_geometry() {
  local window=$1 want_size=$2 want_origin=$3 geometry size origin
  for _ in $(seq 1 100); do
    geometry=$(xwininfo -id "$window")
    size=$(awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}' <<<"$geometry")
    origin=$(awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} END {print x "," y}' <<<"$geometry")
    [[ "$size" == "$want_size" && "$origin" == "$want_origin" ]] && return 0
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended: $(cat "$WORK_DIR/stderr")"
    sleep 0.1
  done
  fail "the window is $size at $origin, not $want_size at $want_origin"
}

# One screen size: $1 the screen (WxH), $2 the scale factor, $3 and $4 the picture's top-left
# corner on it.
check_screen() {
  local screen=$1 factor=$2 x=$3 y=$4
  local size=$((675 * factor)) dir="$WORK_DIR/$screen"
  mkdir -p "$dir"
  start_display "$screen"
  start_game "$GAME" SDL_AUDIODRIVER=dummy
  local window
  window=$(wait_for_window)
  local left top
  read -r left top < <(window_origin "$window")
  # The player lands and stands still in the Blue room; from then on every frame is the same.
  sleep 2
  screenshot_area "675x675+$left+$top" "$dir/windowed.png"

  focus_window "$window"
  xdotool key F11
  wait_for_geometry "$window" "$screen" 0,0
  sleep 1
  screenshot_area "$screen+0+0" "$dir/fullscreen.png"
  scaled_frame_on_black "$dir/windowed.png" "$factor" "$x" "$y" "$screen" "$dir/expected.png"
  local differ
  differ=$(differing_pixels "$dir/fullscreen.png" "$dir/expected.png")
  [[ "$differ" == 0 ]] || fail "on $screen, fullscreen differs from the windowed frame scaled by $factor at +$x+$y in $differ pixels"

  # The speaker button (18 x 22 picture pixels at 8, 8) as the screen shows it, and its centre.
  local button="$((18 * factor))x$((22 * factor))+$((x + 8 * factor))+$((y + 8 * factor))"
  local centre_x=$((x + 17 * factor)) centre_y=$((y + 19 * factor))
  screenshot_area "$button" "$dir/note.png"
  # On the black border at the screen's own (17, 19), where the button would be if the cursor's
  # position reached the game unmapped: outside the picture, so no button is there.
  xdotool mousemove 17 19 click 1
  sleep 1
  screenshot_area "$button" "$dir/border_click.png"
  differ=$(differing_pixels "$dir/note.png" "$dir/border_click.png")
  [[ "$differ" == 0 ]] || fail "on $screen, a click on the black border changed the speaker button"
  xdotool mousemove "$centre_x" "$centre_y" click 1
  sleep 1
  screenshot_area "$button" "$dir/crossed.png"
  differ=$(differing_pixels "$dir/note.png" "$dir/crossed.png")
  ((differ > 0)) || fail "on $screen, a click on the speaker button in fullscreen did not mute"
  xdotool click 1
  sleep 1
  screenshot_area "$button" "$dir/unmuted.png"
  differ=$(differing_pixels "$dir/note.png" "$dir/unmuted.png")
  [[ "$differ" == 0 ]] || fail "on $screen, a second click on the speaker button did not unmute"
  # Out of the way of the window, which is about to come back.
  xdotool mousemove 0 0

  xdotool key alt+Return
  wait_for_geometry "$window" 675x675 "$left,$top"
  sleep 1
  screenshot_area "675x675+$left+$top" "$dir/back.png"
  differ=$(differing_pixels "$dir/windowed.png" "$dir/back.png")
  [[ "$differ" == 0 ]] || fail "on $screen, the window after fullscreen differs from the windowed frame in $differ pixels"

  xdotool key F11
  wait_for_geometry "$window" "$screen" 0,0
  sleep 0.5
  "$CLOSE_REQUEST" "$window" || fail "could not send the close request"
  wait_for_exit
  [[ "$EXIT_STATUS" == 0 ]] || fail "on $screen, exit status $EXIT_STATUS after a close request in fullscreen"
  [[ ! -s "$WORK_DIR/stderr" ]] || fail "unexpected output on standard error: $(cat "$WORK_DIR/stderr")"
  stop_display
  [[ -z "${E2E_KEEP_SCREENSHOTS:-}" ]] || cp -r "$dir" "$E2E_KEEP_SCREENSHOTS/"
  echo "fullscreen on $screen: factor $factor at +$x+$y, identical to the scaled windowed frame"
}

# Writes $4, a picture of $3 (WxH) as it must show the frame $1 shrunk to $2 x $2 pixels and
# centred on black: each pixel at offset (i, j) from the picture's corner shows the frame pixel
# that the game's nearest-neighbour sampling picks at that pixel's centre,
# floor((i + 1/2) * 675 / $2) (see src/platform/sdl/fullscreen.cpp). Computed here with that
# rule pixel by pixel rather than by a resize filter whose rounding is ImageMagick's own.
shrunk_frame_on_black() {
  local frame=$1 size=$2 screen=$3 out=$4
  local width=${screen%x*} height=${screen#*x}
  convert -size "${size}x$size" xc:black "$frame" -interpolate integer \
    -fx "v.p{floor((i + 0.5) * 675 / $size), floor((j + 0.5) * 675 / $size)}" "$WORK_DIR/shrunk.png"
  convert -size "$screen" xc:black "$WORK_DIR/shrunk.png" \
    -geometry "+$(((width - size) / 2))+$(((height - size) / 2))" -composite "$out"
}

# A screen smaller than the frame, $1 (WxH): the window does not fit on it, so the windowed frame
# to compare with is $2, the frame a larger screen showed (the same frame: the player stands still
# in the Blue room). Fullscreen must show it shrunk to the screen's shorter side and centred.
check_small_screen() {
  local screen=$1 windowed=$2 dir="$WORK_DIR/$1"
  local width=${screen%x*} height=${screen#*x}
  local size=$((width < height ? width : height))
  mkdir -p "$dir"
  start_display "$screen"
  start_game "$GAME" SDL_AUDIODRIVER=dummy
  local window
  window=$(wait_for_window)
  sleep 2
  focus_window "$window"
  xdotool key F11
  wait_for_geometry "$window" "$screen" 0,0
  sleep 1
  screenshot_area "$screen+0+0" "$dir/fullscreen.png"
  shrunk_frame_on_black "$windowed" "$size" "$screen" "$dir/expected.png"
  local differ
  differ=$(differing_pixels "$dir/fullscreen.png" "$dir/expected.png")
  [[ -z "${E2E_KEEP_SCREENSHOTS:-}" ]] || cp -r "$dir" "$E2E_KEEP_SCREENSHOTS/"
  [[ "$differ" == 0 ]] || fail "on $screen, fullscreen differs from the windowed frame shrunk to $size x $size in $differ pixels"

  "$CLOSE_REQUEST" "$window" || fail "could not send the close request"
  wait_for_exit
  [[ "$EXIT_STATUS" == 0 ]] || fail "on $screen, exit status $EXIT_STATUS after a close request in fullscreen"
  [[ ! -s "$WORK_DIR/stderr" ]] || fail "unexpected output on standard error: $(cat "$WORK_DIR/stderr")"
  stop_display
  echo "fullscreen on $screen: shrunk to $size x $size at +$(((width - size) / 2))+$(((height - size) / 2)), identical to the windowed frame sampled by the game's rule"
}

check_screen 1920x1080 1 622 202
check_screen 2560x1440 2 605 45
check_small_screen 640x480 "$WORK_DIR/1920x1080/windowed.png"
echo "fullscreen test passed"
