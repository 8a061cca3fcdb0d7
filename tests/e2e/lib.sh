# Shell helpers for the one end-to-end run still written in bash (the web page's Linux references,
# tests/web/test_page.sh): a private X server, the game started in it, and ways to find its window,
# press keys and take screenshots.
# The end-to-end tests themselves use the Python harness of tests/harness. Source it; call
# start_display first.

set -euo pipefail

E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
WORK_DIR=$(mktemp -d)
XVFB_PID=""
GAME_PID=""

# Waits for the X server to be gone, so that the next test cannot meet it.
cleanup() {
  unload_machine
  [[ -n "$GAME_PID" ]] && kill "$GAME_PID" 2>/dev/null || true
  if [[ -n "$XVFB_PID" ]]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
  rm -rf "$WORK_DIR"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Starts an X server on the first free display number from $E2E_FIRST_DISPLAY to
# $E2E_LAST_DISPLAY (90 to 140 when unset) and exports DISPLAY. The server is Xvfb, with a screen of
# $1 (WIDTHxHEIGHT, 1280x1024 when not given), or with E2E_X_SERVER=xorg the real Xorg server with
# its dummy video driver at 1024 x 768 (needs root and the packages xserver-xorg-core and
# xserver-xorg-video-dummy), which has no other screen size.
start_display() {
  local number screen=${1:-1280x1024}
  if [[ "${E2E_X_SERVER:-xvfb}" == xorg && -n "${1:-}" ]]; then
    fail "a screen of $1 needs Xvfb: the Xorg dummy screen is 1024x768"
  fi
  for number in $(seq "${E2E_FIRST_DISPLAY:-90}" "${E2E_LAST_DISPLAY:-140}"); do
    [[ -e /tmp/.X11-unix/X$number || -e /tmp/.X$number-lock ]] && continue
    # -noreset: by default the server resets when its last client leaves (here xdpyinfo), and a
    # game connecting during that reset is refused and would fall back to a driver without X.
    if [[ "${E2E_X_SERVER:-xvfb}" == xorg ]]; then
      write_xorg_dummy_config "$WORK_DIR/xorg.conf"
      Xorg ":$number" -config "$WORK_DIR/xorg.conf" -nolisten tcp -noreset \
        -logfile "$WORK_DIR/xorg.log" </dev/null >"$WORK_DIR/xvfb.log" 2>&1 &
    else
      Xvfb ":$number" -screen 0 "${screen}x24" -nolisten tcp -noreset >"$WORK_DIR/xvfb.log" 2>&1 &
    fi
    XVFB_PID=$!
    export DISPLAY=":$number"
    # The display is ours only if our server is the one answering: another server that was
    # still shutting down there would make our own exit at once.
    for _ in $(seq 1 50); do
      kill -0 "$XVFB_PID" 2>/dev/null || break
      if xdpyinfo >/dev/null 2>&1; then
        sleep 0.2
        kill -0 "$XVFB_PID" 2>/dev/null && return 0
        break
      fi
      sleep 0.1
    done
    kill "$XVFB_PID" 2>/dev/null || true
  done
  fail "could not start Xvfb"
}

# A configuration for Xorg with one dummy screen of 1024 x 768 at 24 bits (the harness's own).
write_xorg_dummy_config() {
  cp "$E2E_DIR/../harness/xorg_dummy.conf" "$1"
}

# Fails unless every thread of the game runs at the game's own priority (nice 0) or above: a
# thread of lower priority (a larger nice value, or the batch or idle policy) would hold up the end
# of the process on a busy machine. Audio threads may run above it (SDL asks for that).
expect_threads_at_game_priority() {
  local lowered
  lowered=$(ps -L -o tid=,ni=,cls=,comm= -p "$GAME_PID" | awk '$2 > 0 || $3 == "B" || $3 == "IDL"')
  [[ -z "$lowered" ]] || fail "threads of the game run below its priority (thread, nice, policy, name):
$lowered"
}

# Starts the game with stdout/stderr captured; extra environment may be given as NAME=value, and
# the game's own arguments after "--". SDL is held to its X11 driver, so that a failed connection
# to the server is an error, not a quiet fallback to a video driver without a window.
start_game() {
  local game=$1 environment=()
  shift
  while (($# > 0)) && [[ "$1" != -- ]]; do
    environment+=("$1")
    shift
  done
  (($# > 0)) && shift
  env "${environment[@]}" SDL_VIDEODRIVER=x11 "$game" "$@" >"$WORK_DIR/stdout" 2>"$WORK_DIR/stderr" &
  GAME_PID=$!
}

# Prints the id of the game's window once it is mapped (waits up to $1 seconds, 30 by default):
# the X window titled Druvel.
wait_for_window() {
  local id timeout=${1:-30}
  for _ in $(seq 1 $((timeout * 10))); do
    id=$(xdotool search --onlyvisible --name '^Druvel$' 2>/dev/null | head -n 1 || true)
    if [[ -n "$id" ]]; then
      echo "$id"
      return 0
    fi
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended before its window appeared: $(cat "$WORK_DIR/stderr")"
    sleep 0.1
  done
  fail "no window titled Druvel appeared; the game is $(ps -o stat=,wchan= -p "$GAME_PID"), the windows are:
$(list_windows)
and its standard error says: $(cat "$WORK_DIR/stderr")"
}

list_windows() {
  xwininfo -root -tree 2>&1 | head -n 20
}

# Whether the game's process has ended: gone, or a zombie that only waits to be collected.
game_has_ended() {
  ! kill -0 "$GAME_PID" 2>/dev/null || [[ "$(ps -o stat= -p "$GAME_PID" 2>/dev/null)" == Z* ]]
}

# Waits for the game to end (up to 20 s) and sets EXIT_STATUS. Not for $(...): only this shell
# can collect the status of its own child.
wait_for_exit() {
  for _ in $(seq 1 200); do
    if game_has_ended; then
      EXIT_STATUS=0
      wait "$GAME_PID" || EXIT_STATUS=$?
      GAME_PID=""
      return 0
    fi
    sleep 0.1
  done
  fail "the game did not end"
}

# Plays for about three seconds with keys held down: runs right with a jump, then runs left, and
# still holds A on return.
play_with_keys() {
  focus_window "$1"
  xdotool keydown d
  sleep 1
  xdotool key w
  sleep 0.5
  xdotool keyup d keydown a
  sleep 1.5
}

# Sends the close request and requires the game to be gone within half a second with status 0;
# further arguments are the close tool's options (--window-manager). Sets CLOSE_TOOK to how long
# the process outlived the request, in milliseconds. Not for $(...), like wait_for_exit.
close_within_half_a_second() {
  local window=$1 close_request=$2 status=0
  CLOSE_TOOK=$("$close_request" "${@:3}" "$window" 500 "$GAME_PID") || status=$?
  case $status in
    0) ;;
    3) fail "the game was still running half a second after the close request ($CLOSE_TOOK ms)" ;;
    *) fail "the close request failed with status $status (4: whether the game ended cannot be told)" ;;
  esac
  wait_for_exit
  [[ "$EXIT_STATUS" == 0 ]] || fail "exit status $EXIT_STATUS after a close request"
}

# The screen's area "WxH+X+Y" saved as the image file $2 (its kind by its name's ending).
screenshot_area() {
  local area=$1 file=$2
  import -window root -crop "$area" +repage "$file"
}

# The colour of one screen pixel as "r,g,b".
pixel() {
  screenshot_area "1x1+$1+$2" txt:- | tail -n 1 | sed -E 's/.*\(([0-9]+),([0-9]+),([0-9]+).*/\1,\2,\3/'
}

# The window's top-left corner on the screen as "x y".
window_origin() {
  xwininfo -id "$1" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} END {print x, y}'
}

# The window's client area as "WIDTHxHEIGHT".
window_size() {
  xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'
}

# Gives the window the keyboard focus, so that real key presses (XTEST) reach it.
focus_window() {
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
}

# Waits (up to $3 seconds) until the screen pixel at the window point "$1" shows "$2" (r,g,b).
wait_for_pixel() {
  local point=$1 want=$2 timeout=$3 seen=""
  local steps=$((timeout * 10))
  for _ in $(seq 1 "$steps"); do
    seen=$(pixel $point)
    [[ "$seen" == "$want" ]] && return 0
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended: $(cat "$WORK_DIR/stderr")"
    sleep 0.1
  done
  fail "pixel at $point is $seen, expected $want"
}

# Keeps the processors busy with $1 spinning processes (two by default) for the rest of the test
# (the cleanup ends them; each also ends by itself after $2 seconds, ten minutes by default), as a
# player's machine is with a build or a video running beside the game: closing must not depend on
# an idle machine.
LOAD_PIDS=()
load_machine() {
  local count=${1:-2} seconds=${2:-600}
  for _ in $(seq 1 "$count"); do
    timeout "$seconds" bash -c 'while :; do :; done' &
    LOAD_PIDS+=($!)
  done
}

unload_machine() {
  ((${#LOAD_PIDS[@]} == 0)) && return 0
  kill "${LOAD_PIDS[@]}" 2>/dev/null || true
  wait "${LOAD_PIDS[@]}" 2>/dev/null || true
  LOAD_PIDS=()
}

# The Blue and Green rooms' backgrounds, as the centre of cell (7, 7) shows them.
BLUE_BACKGROUND="141,150,179"
GREEN_BACKGROUND="141,179,147"

# Saves the window's 675 x 675 client area as seen on the screen.
screenshot_window() {
  local window=$1 file=$2 left top
  read -r left top < <(window_origin "$window")
  screenshot_area "675x675+$left+$top" "$file"
}

# Prints the game's window once it is mapped with a 675 x 675 client area and shows the Blue room
# at the centre of cell (7, 7) (waits up to $1 seconds for the window, 30 more for the room).
wait_for_blue_room() {
  local window size left top
  window=$(wait_for_window "$1")
  size=$(window_size "$window")
  [[ "$size" == 675x675 ]] || fail "client area is $size, not 675x675"
  read -r left top < <(window_origin "$window")
  wait_for_pixel "$((left + 337)) $((top + 337))" "$BLUE_BACKGROUND" 30
  echo "$window"
}

# How many pixels two images of the same size differ in.
differing_pixels() {
  compare -metric AE "$1" "$2" null: 2>&1 || true
}

# Saves the Linux game $1's Blue room, once its first frames are up, as the reference picture $3,
# then closes it with the close request tool $2 and requires status 0.
save_blue_room() {
  local linux_game=$1 close_request=$2 picture=$3 window
  start_game "$linux_game" SDL_AUDIODRIVER=dummy
  window=$(wait_for_blue_room 30)
  sleep 1
  screenshot_window "$window" "$picture"
  "$close_request" "$window" || fail "could not send the close request to the Linux game"
  wait_for_exit
  [[ "$EXIT_STATUS" == 0 ]] || fail "the Linux game ended with status $EXIT_STATUS"
}

# Requires the window $1 to show the reference picture $2 exactly, after a second for the frames to
# settle; $3 names the game shown (for the messages and the kept files: one word). On a difference
# both pictures are kept in $E2E_KEEP_DIR (/tmp by default).
expect_blue_room() {
  local window=$1 reference=$2 name=$3 differing
  sleep 1
  screenshot_window "$window" "$WORK_DIR/$name.png"
  differing=$(differing_pixels "$reference" "$WORK_DIR/$name.png")
  if [[ "$differing" != 0 ]]; then
    mkdir -p "${E2E_KEEP_DIR:-/tmp}"
    cp "$reference" "${E2E_KEEP_DIR:-/tmp}/reference.png"
    cp "$WORK_DIR/$name.png" "${E2E_KEEP_DIR:-/tmp}/$name.png"
    fail "the Blue room of the $name game differs from the reference in $differing pixels (kept in ${E2E_KEEP_DIR:-/tmp})"
  fi
  echo "Blue room of the $name game: identical to the reference, pixel for pixel"
}
