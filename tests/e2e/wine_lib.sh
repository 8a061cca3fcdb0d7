# Helpers for running the Windows game under Wine in the end-to-end X server, on top of lib.sh:
# the Linux game's Blue room as the reference picture, the Windows game started under Wine, and
# the check that it shows that picture pixel for pixel. Source it (it sources lib.sh); WINEPREFIX
# names an initialised prefix by the time a game starts.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
export WINEDEBUG=-all

BLUE_BACKGROUND="141,150,179"

# Wine's own processes (wineserver, services) must not outlive the test, nor a key held down.
wine_cleanup() {
  xdotool keyup a d 2>/dev/null || true
  cleanup
  timeout 20 wineserver -k 2>/dev/null || true
}
trap wine_cleanup EXIT

# Starts the Windows game $1 under Wine, with extra environment given as NAME=value (Wine passes
# the environment on to it), its output captured as start_game does.
start_wine_game() {
  local game=$1
  shift
  env "$@" wine "$game" >"$WORK_DIR/stdout" 2>"$WORK_DIR/stderr" &
  GAME_PID=$!
}

# Saves the window's 675 x 675 client area as seen on the screen.
screenshot() {
  local window=$1 file=$2 left top
  read -r left top < <(window_origin "$window")
  import -window root -crop "675x675+$left+$top" +repage "$file"
}

# Prints the game's window once it is mapped with a 675 x 675 client area and shows the Blue room
# at the centre of cell (7, 7) (waits up to $1 seconds for the window, 30 more for the room).
wait_for_blue_room() {
  local window geometry width height left top
  window=$(wait_for_window "$1")
  geometry=$(xwininfo -id "$window")
  width=$(awk '/Width:/ {print $2}' <<<"$geometry")
  height=$(awk '/Height:/ {print $2}' <<<"$geometry")
  [[ "$width" == 675 && "$height" == 675 ]] || fail "client area is ${width}x${height}, not 675x675"
  read -r left top < <(window_origin "$window")
  wait_for_pixel "$((left + 337)) $((top + 337))" "$BLUE_BACKGROUND" 30
  echo "$window"
}

# Saves the Linux game $1's Blue room, once its first frames are up, as the reference picture $3,
# then closes it with the close request tool $2 and requires status 0.
save_linux_blue_room() {
  local linux_game=$1 close_request=$2 picture=$3 window
  start_game "$linux_game" SDL_AUDIODRIVER=dummy
  window=$(wait_for_blue_room 30)
  sleep 1
  screenshot "$window" "$picture"
  "$close_request" "$window" || fail "could not send the close request to the Linux game"
  wait_for_exit
  [[ "$EXIT_STATUS" == 0 ]] || fail "the Linux game ended with status $EXIT_STATUS"
}

# Requires the window to show the reference picture $2 exactly, after a second for the frames to
# settle; on a difference both pictures are kept in $E2E_KEEP_DIR (/tmp by default).
expect_linux_blue_room() {
  local window=$1 reference=$2 differing
  sleep 1
  screenshot "$window" "$WORK_DIR/wine.png"
  differing=$(compare -metric AE "$reference" "$WORK_DIR/wine.png" null: 2>&1 || true)
  if [[ "$differing" != 0 ]]; then
    mkdir -p "${E2E_KEEP_DIR:-/tmp}"
    cp "$reference" "${E2E_KEEP_DIR:-/tmp}/linux.png"
    cp "$WORK_DIR/wine.png" "${E2E_KEEP_DIR:-/tmp}/wine.png"
    fail "the Blue room under Wine differs from Linux in $differing pixels (kept in ${E2E_KEEP_DIR:-/tmp})"
  fi
  echo "Blue room: identical to the Linux game's, pixel for pixel"
}
