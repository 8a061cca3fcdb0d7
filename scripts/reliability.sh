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
#       The sound is what a player without a sound server has (SDL's own choice: ALSA, which finds
#       no card here), or with E2E_SOUND=pulseaudio or pipewire a fresh server of that kind with a
#       null sink each try, or with E2E_SOUND=dummy SDL's dummy driver. E2E_WINDOW_MANAGER=openbox
#       runs openbox on each X server and closes the game through openbox's own close action.
#       Each try prints how long the process and the window outlived the close request, and the
#       end the median, 90th percentile and largest of each. E2E_GAME names another build of the
#       game to try (an older one, to compare). With E2E_TRACE=1 (as root; needs perf) each try
#       is traced by the kernel and the end explained: which thread left last, at which
#       priority, and how long it waited for a processor (scripts/lib/close_trace.py).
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
if [[ -n "${E2E_TRACE:-}" ]]; then
  source scripts/lib/packages.sh
  install_missing "Tracing the closes" linux-perf
fi
cmake --preset release >/dev/null
cmake --build --preset release --target druvel x11_close_request sway_close_request wayland_pointer \
  present_probe >/dev/null
GAME=${E2E_GAME:-$PWD/build/release/druvel}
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

# A game still running 10 s after the close request: its threads' backtraces are kept.
report_hung_close() {
  local try=$1 backtraces=$REPORT_DIR/try-$1-backtraces.txt
  save_backtraces "$backtraces"
  record "try $try: still running 10 s after the close request (backtraces in $backtraces)"
}

# With E2E_TRACE set, each try is traced by the kernel (perf, for every processor: exit_group, each
# thread's exit, and every switch of a processor to another thread), and the end of the game is
# explained by scripts/lib/close_trace.py: the last thread out, its priority, and how long it
# waited for a processor. A late try's trace is kept in the report folder, for `perf script -i`.
TRACE_PID=""
TRACED_GAME_PID=""
start_trace() {
  command -v perf >/dev/null || fail "perf is not installed (Debian's linux-perf)"
  # perf reads the kernel's trace points through tracefs, which a minimal system may not mount.
  [[ -d /sys/kernel/tracing/events ]] || mount -t tracefs nodev /sys/kernel/tracing ||
    fail "tracefs is not mounted at /sys/kernel/tracing, and mounting it needs root"
  perf record -q -m 512 -k CLOCK_MONOTONIC -a -e syscalls:sys_enter_exit_group \
    -e sched:sched_process_exit -e sched:sched_switch -o "$WORK_DIR/perf.data" >"$WORK_DIR/perf.log" 2>&1 &
  TRACE_PID=$!
}

# Stops the trace once the game has ended (or after 10 s).
stop_trace() {
  for _ in $(seq 1 100); do
    game_has_ended && break
    sleep 0.1
  done
  kill -INT "$TRACE_PID" 2>/dev/null || true
  wait "$TRACE_PID" 2>/dev/null || true
  TRACE_PID=""
}

explain_trace() {
  perf script -i "$WORK_DIR/perf.data" -F comm,tid,pid,time,event,trace 2>/dev/null |
    python3 scripts/lib/close_trace.py "$TRACED_GAME_PID"
}

keep_trace() {
  cp "$WORK_DIR/perf.data" "$REPORT_DIR/try-$1-perf.data"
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

# The median, 90th percentile and largest of the numbers on standard input, as "M / P90 / MAX".
spread() {
  sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) { print "-"; exit }
    p = int((NR * 9 + 9) / 10); printf "%s / %s / %s", v[int((NR + 1) / 2)], v[p], v[NR] }'
}

run_close_tries() {
  local tries=${1:-100} ended=0 late=0 windowless=0 window times status process_took window_took
  shift || true
  local close_options=(--window-time)
  [[ -n "${E2E_WINDOW_MANAGER:-}" ]] && close_options+=(--window-manager)
  load_machine "${DRUVEL_LOAD:-2}" $((tries * 60))
  : >"$REPORT_DIR/times.txt"
  for try in $(seq 1 "$tries"); do
    $start_window_system
    [[ "${E2E_WINDOW_MANAGER:-}" == openbox ]] && start_window_manager
    start_sound "${E2E_SOUND:-none}"
    [[ -n "${E2E_TRACE:-}" ]] && start_trace
    start_game "$GAME" "${SOUND_ENV[@]}" "$@"
    TRACED_GAME_PID=$GAME_PID
    if ! window=$(wait_for_window 30 2>"$WORK_DIR/wait"); then
      windowless=$((windowless + 1))
      report_missing_window "$try" "$WORK_DIR/wait"
      stop_sound
      $stop_window_system
      continue
    fi
    play_with_keys "$window"
    status=0
    if [[ "$WINDOW_SYSTEM" == sway ]]; then
      times=$("$CLOSE_REQUEST" "$window" 10000 "$GAME_PID") || status=$?
    else
      times=$("$CLOSE_REQUEST" "${close_options[@]}" "$window" 10000 "$GAME_PID") || status=$?
    fi
    release_keys
    read -r process_took window_took <<<"$times"
    [[ -n "${E2E_TRACE:-}" ]] && stop_trace
    if ((status != 0)); then
      late=$((late + 1))
      report_hung_close "$try"
    else
      wait_for_exit
      echo "$process_took ${window_took:--1}" >>"$REPORT_DIR/times.txt"
      if [[ "$EXIT_STATUS" != 0 ]]; then
        late=$((late + 1))
        record "try $try: ended with status $EXIT_STATUS"
      elif ((process_took > 500)); then
        late=$((late + 1))
        record "try $try: ended late, $process_took ms after the close request (window gone after ${window_took:-?} ms)"
        [[ -n "${E2E_TRACE:-}" ]] && keep_trace "$try"
      else
        ended=$((ended + 1))
        record "try $try: ended $process_took ms after the close request (window gone after ${window_took:-?} ms)"
      fi
      [[ -n "${E2E_TRACE:-}" ]] && record "  $(explain_trace)"
    fi
    stop_sound
    $stop_window_system
  done
  record "sound: ${E2E_SOUND:-none}; window manager: ${E2E_WINDOW_MANAGER:-none}"
  record "process gone, ms (median / 90th percentile / largest): $(cut -d' ' -f1 "$REPORT_DIR/times.txt" | spread)"
  if [[ "$WINDOW_SYSTEM" != sway ]]; then
    record "window gone, ms (median / 90th percentile / largest): $(cut -d' ' -f2 "$REPORT_DIR/times.txt" | grep -v '^-1$' | spread)"
  fi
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
