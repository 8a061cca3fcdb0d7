#!/usr/bin/env bash
# Long reliability runs of the release game in Xvfb (not part of the test command):
#
#   scripts/reliability.sh close [tries] [NAME=value...]
#       Each try gets a fresh X server; the game plays three seconds with keys held, then gets
#       the window manager's close request and must be gone within half a second with status 0.
#       A try whose window never appears counts as failed, and the run goes on. Prints every try
#       and the counts. Default: 100 tries. The tries run while two spinning processes keep both
#       processors busy (DRUVEL_LOAD=<count> for another number, 0 for none), in Xvfb, or with
#       E2E_X_SERVER=xorg in the real Xorg server with its dummy video driver (as root; installs
#       xserver-xorg-core and xserver-xorg-video-dummy), or with E2E_COMPOSITOR=sway as a native
#       Wayland client of a fresh headless sway each try, closed by sway's kill command.
#   scripts/reliability.sh soak [minutes] [NAME=value...]
#       Random play (keys held for random times, clicks on the speaker) with sound on SDL's disk
#       driver; every 10 s the resident memory and the frames presented so far; at the end a
#       close request that must end the game with status 0. Default: 30 minutes.
#
# NAME=value pairs go into the game's environment, e.g. SDL_VIDEO_X11_FORCE_EGL=1 for EGL.
#
# Reports (the list of tries; for a failed try the game's standard error, its process state and,
# where gdb is installed, its threads' backtraces) go to a new folder under ${TMPDIR:-/tmp},
# named at the end; never into the clone. Needs what `scripts/setup.sh --with-tests` installs.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-}
[[ "$mode" == close || "$mode" == soak ]] || {
  sed -n '2,/^set -euo/{/^set -euo/!p}' "$0" >&2
  exit 2
}
shift

scripts/setup.sh --with-tests
if [[ "${E2E_X_SERVER:-xvfb}" == xorg ]]; then
  source scripts/lib/packages.sh
  install_missing "The Xorg reliability runs" xserver-xorg-core xserver-xorg-video-dummy
fi
cmake --preset release >/dev/null
cmake --build --preset release --target druvel x11_close_request sway_close_request wayland_pointer \
  present_probe >/dev/null
GAME=$PWD/build/release/druvel
CLOSE_REQUEST=$PWD/build/release/tests/x11_close_request
PRESENT_PROBE=$PWD/build/release/tests/libpresent_probe.so
WAYLAND_POINTER=$PWD/build/release/tests/wayland_pointer
source tests/e2e/lib.sh
# The window system of each try: a fresh X server, or a fresh sway.
start_window_system=start_display
stop_window_system=stop_display
if [[ "${E2E_COMPOSITOR:-}" == sway ]]; then
  start_window_system=start_sway
  stop_window_system=stop_sway
  CLOSE_REQUEST=$PWD/build/release/tests/sway_close_request
fi

REPORT_DIR=$(mktemp -d "${TMPDIR:-/tmp}/druvel-reliability.XXXXXX")
# The end-to-end helpers' clean-up (game, X server, scratch folder), then where the reports are.
finish() {
  cleanup
  echo "reports: $REPORT_DIR"
}
trap finish EXIT

# Prints a line and keeps it in the report folder's list of tries.
record() {
  echo "$*" | tee -a "$REPORT_DIR/tries.txt"
}

# The game's threads' backtraces into the file $1, where gdb is installed.
save_backtraces() {
  if command -v gdb >/dev/null; then
    timeout 60 gdb -p "$GAME_PID" -batch -ex 'thread apply all bt' >"$1" 2>&1 || true
  else
    echo "gdb is not installed: no backtraces" >"$1"
  fi
}

# The resident memory of the game in MiB.
resident_mib() {
  awk '/^VmRSS:/ {printf "%.1f", $2 / 1024}' "/proc/$GAME_PID/status"
}

# A game still running half a second after the close request: either it ends later (slow, say on
# a loaded machine) or it does not end at all, in which case its threads' backtraces are kept.
report_late_close() {
  local try=$1 waited
  for waited in $(seq 1 100); do
    if game_has_ended; then
      record "try $try: ended late, within $((500 + waited * 100)) ms of the close request"
      return
    fi
    sleep 0.1
  done
  local backtraces=$REPORT_DIR/try-$try-backtraces.txt
  save_backtraces "$backtraces"
  record "try $try: still running 10 s after the close request (backtraces in $backtraces)"
}

# A try whose window did not appear: what the wait saw ($1), then the game's state, its standard
# error and, if it still runs, its backtraces, all in the report folder.
report_missing_window() {
  local try=$1 seen=$2 report=$REPORT_DIR/try-$try-no-window.txt
  {
    echo "== what the wait for the window saw"
    cat "$seen"
    echo "== the game's process"
    ps -o pid=,stat=,wchan:32=,etime=,args= -p "$GAME_PID" || echo "(ended)"
    echo "== the game's standard error"
    cat "$WORK_DIR/stderr"
  } >"$report" 2>&1
  if kill -0 "$GAME_PID" 2>/dev/null; then
    save_backtraces "$REPORT_DIR/try-$try-backtraces.txt"
  fi
  record "try $try: no window appeared (details in $report)"
}

run_close_tries() {
  local tries=${1:-100} ended=0 late=0 windowless=0 window took status
  shift || true
  load_machine "${DRUVEL_LOAD:-2}" $((tries * 60))
  for try in $(seq 1 "$tries"); do
    $start_window_system
    start_game "$GAME" SDL_AUDIODRIVER=dummy "$@"
    if ! window=$(wait_for_window 30 2>"$WORK_DIR/wait"); then
      windowless=$((windowless + 1))
      report_missing_window "$try" "$WORK_DIR/wait"
      $stop_window_system
      continue
    fi
    play_with_keys "$window"
    status=0
    took=$("$CLOSE_REQUEST" "$window" 500 "$GAME_PID") || status=$?
    release_keys
    if ((status == 0)); then
      wait_for_exit
      if [[ "$EXIT_STATUS" == 0 ]]; then
        ended=$((ended + 1))
        record "try $try: ended $took ms after the close request"
      else
        late=$((late + 1))
        record "try $try: ended with status $EXIT_STATUS"
      fi
    else
      late=$((late + 1))
      report_late_close "$try"
    fi
    $stop_window_system
  done
  record "ended within half a second with status 0: $ended of $tries; late or failed: $late;" \
    "no window: $windowless"
  ((late == 0 && windowless == 0))
}

run_soak() {
  local minutes=${1:-30} window left top frames_file next_report key hold
  shift || true
  frames_file=$WORK_DIR/frames
  start_display
  start_game "$GAME" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null LD_PRELOAD="$PRESENT_PROBE" \
    PRESENT_PROBE_COUNT_FILE="$frames_file" "$@"
  window=$(wait_for_window)
  read -r left top <<<"$(window_origin "$window")"
  focus_window "$window"
  local start=$SECONDS end=$((SECONDS + minutes * 60))
  next_report=$SECONDS
  echo "seconds resident_MiB frames"
  while ((SECONDS < end)); do
    if ((SECONDS >= next_report)); then
      echo "$((SECONDS - start)) $(resident_mib) $(cut -d' ' -f1 "$frames_file" 2>/dev/null || echo 0)"
      next_report=$((next_report + 10))
    fi
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended during play: $(cat "$WORK_DIR/stderr")"
    case $((RANDOM % 6)) in
      0) xdotool mousemove $((left + 17)) $((top + 19)) click 1 ;;
      *)
        key=$(shuf -n 1 -e a d w space)
        hold=$(printf '0.%02d' $((RANDOM % 100)))
        xdotool keydown "$key"
        sleep "$hold"
        xdotool keyup "$key"
        ;;
    esac
  done
  echo "$((SECONDS - start)) $(resident_mib) $(cut -d' ' -f1 "$frames_file")"
  close_within_half_a_second "$window" "$CLOSE_REQUEST"
  echo "soak ended: closed $CLOSE_TOOK ms after the request, status 0"
}

case "$mode" in
  close) run_close_tries "$@" ;;
  soak) run_soak "$@" ;;
esac
