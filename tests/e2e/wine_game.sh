#!/usr/bin/env bash
# The Windows game under Wine in a real X server (Xvfb):
# - the window "Druvel" appears with a 675 x 675 client area, drawing through the desktop OpenGL
#   fallback (logged at info level), and shows the Blue room exactly, pixel for pixel, as the
#   Linux game does;
# - holding D (real key presses) walks the player into the Green block;
# - a close request (WM_DELETE_WINDOW to Wine's X window) ends it with status 0, and after three
#   seconds of play it does so within half a second, twenty times in a row with Wine's own audio
#   (no device) and twenty with SDL's dummy driver, on a busy machine;
# - started from a console as Windows starts a windowed program (without standard handles of its
#   own), --version and --help answer on that console; a wrong argument, and a fatal error with no
#   usable video driver, appear on that console and in a message box titled "Druvel", and the exit
#   status is not 0.
# Usage: wine_game.sh <druvel.exe> <x11_close_request> [<Linux druvel>]
# run_without_handles.exe is looked for in the tests folder beside druvel.exe.
# Without the Linux game the Blue room is checked by its colours only. WINEPREFIX names an
# initialised prefix (scripts/windows.sh makes one); every wait is bounded.
source "$(dirname "$0")/wine_lib.sh"
GAME=$1
CLOSE_REQUEST=$2
LINUX_GAME=${3:-}
RUN_WITHOUT_HANDLES=$(dirname "$GAME")/tests/run_without_handles.exe
[[ -f "$RUN_WITHOUT_HANDLES" ]] || fail "$RUN_WITHOUT_HANDLES is not built"
[[ -n "${WINEPREFIX:-}" ]] || fail "WINEPREFIX is not set"

start_display

# The reference: the Linux game's Blue room, once its first frames are up.
if [[ -n "$LINUX_GAME" ]]; then
  save_blue_room "$LINUX_GAME" "$CLOSE_REQUEST" "$WORK_DIR/linux.png"
fi

# The Windows game.
start_wine_game "$GAME" SDL_AUDIODRIVER=dummy DRUVEL_LOG=info
window=$(wait_for_blue_room 60)
read -r left top < <(window_origin "$window")
open_cell="$((left + 337)) $((top + 337))" # the centre of cell (7, 7), open in both rooms
grep -q "info druvel::platform::native\] No OpenGL ES 2.0 context (.*); drawing through desktop OpenGL" \
  "$WORK_DIR/stderr" || fail "the desktop OpenGL fallback was not logged: $(cat "$WORK_DIR/stderr")"
sed -n 's/.*drawing through desktop OpenGL/desktop OpenGL under Wine:/p' "$WORK_DIR/stderr"

if [[ -n "$LINUX_GAME" ]]; then
  expect_blue_room "$window" "$WORK_DIR/linux.png" windows
fi

focus_window "$window"
xdotool keydown d
wait_for_pixel "$open_cell" "$GREEN_BACKGROUND" 30
xdotool keyup d
echo "walked into the Green room"

"$CLOSE_REQUEST" "$window" || fail "could not send the close request"
wait_for_exit
[[ "$EXIT_STATUS" == 0 ]] || fail "exit status $EXIT_STATUS after a close request: $(cat "$WORK_DIR/stderr")"
echo "closed with status 0"

# Closing after play, twenty times with each sound setup a player may have: Wine's own audio,
# which finds no output device here (the game plays on without sound), and SDL's dummy driver;
# every try while two spinning processes keep both processors busy, and with Mesa's shader cache on,
# as a player has it. Mesa under Wine is the host's driver inside the game's own process, and its
# cache thread would lower itself to nice 19; the game keeps it at its own priority there too.
close_after_play() {
  local audio=$1 sound=${1:-"Wine's own audio"} try times=()
  for try in $(seq 1 20); do
    start_wine_game "$GAME" ${audio:+SDL_AUDIODRIVER=$audio}
    window=$(wait_for_window 60)
    play_with_keys "$window"
    kill -0 "$GAME_PID" 2>/dev/null || fail "try $try: the game ended on its own: $(cat "$WORK_DIR/stderr")"
    if [[ "$try" == 1 ]]; then
      expect_threads_at_game_priority
    fi
    if [[ -z "$audio" && "$try" == 1 ]]; then
      grep -q "no output device available" "$WORK_DIR/stderr" ||
        fail "Wine's own audio was expected to find no device here: $(cat "$WORK_DIR/stderr")"
    fi
    close_within_half_a_second "$window" "$CLOSE_REQUEST"
    xdotool keyup a 2>/dev/null || true
    times+=("$CLOSE_TOOK")
  done
  echo "closed after play, sound through $sound: 20 of 20 within half a second;" \
    "milliseconds: ${times[*]}"
}
load_machine 2
close_after_play ""
close_after_play dummy
unload_machine

# What the game writes when started from a console: Wine's console (a terminal, as cmd or
# PowerShell would be) runs the game the way Windows starts a windowed program from a console,
# without standard handles of its own (run_without_handles; Wine would otherwise hand it the
# console's), so the console shows only what the game writes to the console it attaches to.
# start_from_console runs the game with the arguments $@ in the background; console_text prints
# what the console showed: each character comes with escape sequences of its own, a cursor step
# is a space.
start_from_console() {
  local game
  game=$(winepath -w "$GAME")
  script -qfec "wine cmd /c $(printf '%q' "$RUN_WITHOUT_HANDLES") $(printf '%q' "$game") $*" /dev/null \
    </dev/null >"$WORK_DIR/console" 2>&1 &
  GAME_PID=$!
}
console_text() {
  sed -e 's/\x1b\[1C/ /g' -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$WORK_DIR/console" | tr -d '\r'
}

# --version and --help answer there, with status 0.
for option in --version --help; do
  start_from_console "$option"
  wait_for_exit
  [[ "$EXIT_STATUS" == 0 ]] || fail "$option ended with status $EXIT_STATUS"
  case $option in
    --version) expected="Druvel [0-9]+\.[0-9]+\.[0-9]+" ;;
    --help) expected="Usage: druvel" ;;
  esac
  grep -Eq "$expected" <<<"$(console_text)" || fail "$option showed nothing on the console: $(console_text)"
done
echo "--version and --help answer on the console they were started from"

# A wrong argument and a fatal error (forced by asking for a video driver that does not exist)
# each show their message on the console and in a message box titled "Druvel", and the status is
# not 0.
for case in argument driver; do
  if [[ "$case" == argument ]]; then
    start_from_console --no-such-option
    expected='unknown argument "--no-such-option"'
  else
    SDL_VIDEODRIVER=druvel_no_such_driver start_from_console
    expected="fatal error: .*druvel_no_such_driver"
  fi
  box=$(wait_for_window 60)
  box_size=$(xwininfo -id "$box" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
  [[ "$box_size" != 675x675 ]] || fail "a game window appeared instead of the error box"
  "$CLOSE_REQUEST" "$box" || fail "could not close the message box"
  wait_for_exit
  [[ "$EXIT_STATUS" != 0 ]] || fail "the $case's error ended the game with status 0"
  grep -q "$expected" <<<"$(console_text)" || fail "the console did not show the $case's error; it shows: $(console_text)"
  echo "the $case's error on the console and in a $box_size box titled Druvel, status $EXIT_STATUS"
done
echo "wine game test passed"
