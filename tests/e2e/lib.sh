# Shared helpers for the end-to-end tests: a private Xvfb display or a headless sway, the game
# started in it, and ways to find its window, press keys and take screenshots. Source it; call
# start_display (X11) or start_sway (Wayland) first.

set -euo pipefail

E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
WORK_DIR=$(mktemp -d)
XVFB_PID=""
GAME_PID=""
SWAY_PID=""
SWAY_RUNTIME_DIR=""
# Where the game's window is looked for, read and screenshot: "x11" (an X server, through xdotool,
# xwininfo and ImageMagick's import) or "sway" (sway's tree and grim). start_sway switches to sway.
WINDOW_SYSTEM=x11
# The video driver the game is held to: a failed connection is then an error, not a quiet
# fallback to another driver.
GAME_VIDEO_DRIVER=x11

# Waits for the X server and sway to be gone, so that the next test cannot meet them.
cleanup() {
  unload_machine
  [[ -n "$GAME_PID" ]] && kill "$GAME_PID" 2>/dev/null || true
  if [[ -n "$XVFB_PID" ]]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
  stop_sway
  stop_sound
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

# A configuration for Xorg with one dummy screen of 1024 x 768 at 24 bits.
write_xorg_dummy_config() {
  cat >"$1" <<'EOF'
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 64000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  Modeline "1024x768" 63.50 1024 1072 1176 1328 768 771 775 798 -hsync +vsync
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "1024x768"
  EndSubSection
EndSection
EOF
}

# Ends the game (if still running), the window manager and the X server, so that the next
# start_display gets a fresh one.
stop_display() {
  [[ -n "$GAME_PID" ]] && kill -9 "$GAME_PID" 2>/dev/null || true
  [[ -n "$GAME_PID" ]] && wait "$GAME_PID" 2>/dev/null || true
  GAME_PID=""
  stop_window_manager
  if [[ -n "$XVFB_PID" ]]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
  XVFB_PID=""
}

# openbox, a window manager as a desktop has one, on the X server of start_display: it frames the
# game's window, and its own close action (the title bar's close button, Alt+F4) sends the close
# request, as a player's click does.
WINDOW_MANAGER_PID=""
start_window_manager() {
  command -v openbox >/dev/null || fail "openbox is not installed (scripts/setup.sh --with-tests installs it)"
  openbox --sm-disable --config-file /etc/xdg/openbox/rc.xml >"$WORK_DIR/openbox.log" 2>&1 &
  WINDOW_MANAGER_PID=$!
  for _ in $(seq 1 100); do
    kill -0 "$WINDOW_MANAGER_PID" 2>/dev/null || fail "openbox ended at start: $(cat "$WORK_DIR/openbox.log")"
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  fail "openbox did not take the screen within 10 s: $(cat "$WORK_DIR/openbox.log")"
}

stop_window_manager() {
  [[ -n "$WINDOW_MANAGER_PID" ]] || return 0
  kill "$WINDOW_MANAGER_PID" 2>/dev/null || true
  wait "$WINDOW_MANAGER_PID" 2>/dev/null || true
  WINDOW_MANAGER_PID=""
}

# The sound a player's game meets, set up by start_sound for the games started after it:
#   dummy       SDL's dummy driver (SDL_AUDIODRIVER=dummy), which opens no device and starts no
#               thread of its own;
#   none        SDL's own choice on a machine without a sound server (here ALSA, with no card);
#   pulseaudio  a PulseAudio server with a null sink, SDL's own choice;
#   pipewire    PipeWire with its PulseAudio layer and WirePlumber, and a null sink, SDL's own choice.
# A server runs as the user the tests run as, in a runtime folder of its own (XDG_RUNTIME_DIR, where
# clients find it, as in a desktop session), with the session's message bus that WirePlumber
# needs; stop_sound ends them. SOUND_ENV holds what start_game
# must be given.
SOUND_KIND=""
SOUND_ENV=()
SOUND_PIDS=()
SOUND_RUNTIME_DIR=""
start_sound() {
  SOUND_KIND=$1
  SOUND_ENV=()
  SOUND_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR=$SOUND_RUNTIME_DIR
  local server=(env HOME="$SOUND_RUNTIME_DIR" XDG_RUNTIME_DIR="$SOUND_RUNTIME_DIR")
  case $SOUND_KIND in
    dummy) SOUND_ENV=(SDL_AUDIODRIVER=dummy) ;;
    none) ;;
    pulseaudio)
      "${server[@]}" pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
        --load=module-native-protocol-unix --load=module-null-sink >"$WORK_DIR/pulseaudio.log" 2>&1 &
      SOUND_PIDS+=($!)
      ;;
    pipewire)
      export DBUS_SESSION_BUS_ADDRESS=unix:path=$SOUND_RUNTIME_DIR/bus
      server+=(DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS")
      "${server[@]}" dbus-daemon --session --nofork --address="$DBUS_SESSION_BUS_ADDRESS" >"$WORK_DIR/dbus.log" 2>&1 &
      SOUND_PIDS+=($!)
      # Each of them gives up on a server that is not there yet, as a desktop session's service
      # manager knows: the bus, then PipeWire, then its session manager and PulseAudio layer.
      wait_for_socket "$SOUND_RUNTIME_DIR/bus" "the session bus" "$WORK_DIR/dbus.log"
      "${server[@]}" pipewire >"$WORK_DIR/pipewire.log" 2>&1 &
      SOUND_PIDS+=($!)
      wait_for_socket "$SOUND_RUNTIME_DIR/pipewire-0" PipeWire "$WORK_DIR/pipewire.log"
      "${server[@]}" wireplumber >"$WORK_DIR/wireplumber.log" 2>&1 &
      SOUND_PIDS+=($!)
      "${server[@]}" pipewire-pulse >"$WORK_DIR/pipewire-pulse.log" 2>&1 &
      SOUND_PIDS+=($!)
      ;;
    *) fail "unknown sound setup '$SOUND_KIND' (dummy, none, pulseaudio or pipewire)" ;;
  esac
  [[ $SOUND_KIND == pulseaudio || $SOUND_KIND == pipewire ]] || return 0
  for _ in $(seq 1 100); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
  pactl info >/dev/null 2>&1 || fail "the $SOUND_KIND server did not answer within 10 s: $(tail -n 5 "$WORK_DIR"/*.log)"
  if [[ $SOUND_KIND == pipewire ]]; then
    pactl load-module module-null-sink sink_name=null >/dev/null || fail "PipeWire made no null sink"
  fi
  # The null sink becomes the default once the session manager (PipeWire's WirePlumber) has seen
  # it, which takes seconds on a busy machine.
  for _ in $(seq 1 300); do
    [[ "$(pactl get-default-sink 2>/dev/null)" == null ]] && return 0
    pactl set-default-sink null 2>/dev/null || true
    sleep 0.1
  done
  fail "the $SOUND_KIND server's default sink is not the null sink: $(pactl get-default-sink 2>&1); its logs end:
$(tail -n 5 "$WORK_DIR"/{pulseaudio,pipewire,wireplumber,pipewire-pulse}.log 2>/dev/null)"
}

# Waits up to 10 s for the socket $1 of the server named $2, whose log is $3.
wait_for_socket() {
  for _ in $(seq 1 100); do
    [[ -S "$1" ]] && return 0
    sleep 0.1
  done
  fail "$2 did not start within 10 s: $(tail -n 5 "$3")"
}

stop_sound() {
  if ((${#SOUND_PIDS[@]} > 0)); then
    kill "${SOUND_PIDS[@]}" 2>/dev/null || true
    wait "${SOUND_PIDS[@]}" 2>/dev/null || true
    SOUND_PIDS=()
  fi
  [[ -n "$SOUND_RUNTIME_DIR" ]] && rm -rf "$SOUND_RUNTIME_DIR"
  SOUND_RUNTIME_DIR=""
  unset DBUS_SESSION_BUS_ADDRESS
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

# Whether the game's sound reaches the server: it has a playback stream there.
game_plays_to_sound_server() {
  pactl list short sink-inputs 2>/dev/null | grep -q .
}

# Starts the game with stdout/stderr captured; extra environment may be given as NAME=value, and
# the game's own arguments after "--". SDL is held to $GAME_VIDEO_DRIVER (X11 unless start_sway
# chose Wayland), so that a failed connection to the server is an error, not a quiet fallback to a
# video driver without a window.
start_game() {
  local game=$1 environment=()
  shift
  while (($# > 0)) && [[ "$1" != -- ]]; do
    environment+=("$1")
    shift
  done
  (($# > 0)) && shift
  env "${environment[@]}" SDL_VIDEODRIVER="$GAME_VIDEO_DRIVER" "$game" "$@" >"$WORK_DIR/stdout" 2>"$WORK_DIR/stderr" &
  GAME_PID=$!
}

# Prints the id of the game's window once it is mapped (waits up to $1 seconds, 30 by default):
# the X window titled Druvel, or under sway the container of the game's process.
wait_for_window() {
  local id timeout=${1:-30}
  for _ in $(seq 1 $((timeout * 10))); do
    if [[ "$WINDOW_SYSTEM" == sway ]]; then
      id=$(sway_node_of_game | jq -r '.id // empty')
    else
      id=$(xdotool search --onlyvisible --name '^Druvel$' 2>/dev/null | head -n 1 || true)
    fi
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
  if [[ "$WINDOW_SYSTEM" == sway ]]; then
    swaymsg -t get_tree 2>&1 | jq -c '.. | objects | select(.pid?) | {id, pid, name, app_id, shell, rect}' 2>&1 | head -n 20
  else
    xwininfo -root -tree 2>&1 | head -n 20
  fi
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
# still holds A on return (release_keys lets go). Under sway one wtype types it all, in the
# background, and lets go of A half a second later by itself.
KEYS_PID=""
play_with_keys() {
  focus_window "$1"
  if [[ "$WINDOW_SYSTEM" == sway ]]; then
    wtype -P d -s 1000 -k w -s 500 -p d -P a -s 2000 -p a &
    KEYS_PID=$!
    sleep 3
    return 0
  fi
  xdotool keydown d
  sleep 1
  xdotool key w
  sleep 0.5
  xdotool keyup d keydown a
  sleep 1.5
}

release_keys() {
  if [[ -n "$KEYS_PID" ]]; then
    wait "$KEYS_PID" 2>/dev/null || true
    KEYS_PID=""
  elif [[ "$WINDOW_SYSTEM" == x11 ]]; then
    xdotool keyup a 2>/dev/null || true
  fi
}

# Waits up to half a second for the game to end and requires status 0; $1 names what ended it (for
# the messages). Not for $(...), like wait_for_exit.
ends_with_success_within_half_a_second() {
  local what=$1
  for _ in $(seq 1 50); do
    if game_has_ended; then
      wait_for_exit
      [[ "$EXIT_STATUS" == 0 ]] || fail "exit status $EXIT_STATUS after $what"
      return 0
    fi
    sleep 0.01
  done
  fail "the game was still running half a second after $what"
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
  if [[ "$WINDOW_SYSTEM" == sway ]]; then
    local size=${area%%+*} left top
    IFS=+ read -r _ left top <<<"$area"
    # grim writes PNG or PPM; ImageMagick converts the PPM into whatever $file asks for.
    grim -t ppm -g "$left,$top $size" - | convert ppm:- "$file"
  else
    import -window root -crop "$area" +repage "$file"
  fi
}

# The colour of one screen pixel as "r,g,b".
pixel() {
  screenshot_area "1x1+$1+$2" txt:- | tail -n 1 | sed -E 's/.*\(([0-9]+),([0-9]+),([0-9]+).*/\1,\2,\3/'
}

# The window's top-left corner on the screen as "x y".
window_origin() {
  if [[ "$WINDOW_SYSTEM" == sway ]]; then
    sway_node "$1" | jq -r '"\(.rect.x + .window_rect.x) \(.rect.y + .window_rect.y)"'
  else
    xwininfo -id "$1" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} END {print x, y}'
  fi
}

# The window's client area as "WIDTHxHEIGHT".
window_size() {
  if [[ "$WINDOW_SYSTEM" == sway ]]; then
    sway_node "$1" | jq -r '"\(.window_rect.width)x\(.window_rect.height)"'
  else
    xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'
  fi
}

# Gives the window the keyboard focus, so that real key presses (XTEST, or sway's virtual
# keyboards) reach it.
focus_window() {
  if [[ "$WINDOW_SYSTEM" == sway ]]; then
    swaymsg "[con_id=$1] focus" >/dev/null
  else
    xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  fi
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

# Writes $6, a picture of $5 (WxH) as it must show the frame $1 scaled by $2: black, with $1
# scaled by nearest-neighbour and its top-left corner at ($3, $4).
scaled_frame_on_black() {
  local frame=$1 factor=$2 x=$3 y=$4 size=$5 out=$6
  convert -size "$size" xc:black \( "$frame" -filter point -resize "$((factor * 100))%" \) \
    -geometry "+$x+$y" -composite "$out"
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

# sway, the tiling Wayland compositor, as Debian sets it up: its default configuration
# (/etc/sway/config, with its bar and the wallpaper of the sway-backgrounds package that Debian's
# sway recommends), but headless, on one virtual output that pixman draws, with no input devices
# of its own. A player's seat has a keyboard and a mouse before the game starts, and a Wayland
# client only hears from devices that the seat had when it made its own keyboard and pointer
# objects, so a virtual keyboard (wtype, sleeping) and a virtual pointer (the wayland_pointer tool,
# whose path is in $WAYLAND_POINTER) are plugged in for as long as sway runs. Keys are then typed
# with wtype and clicks made with sway_pointer, each through a short-lived device of its own.
SEAT_DEVICE_PIDS=()

# Starts sway with an output of $1 (WIDTHxHEIGHT, 1920x1080 when not given) and the seat's
# keyboard and pointer, and exports XDG_RUNTIME_DIR, WAYLAND_DISPLAY and SWAYSOCK for the game and
# the tools. DISPLAY is taken away, so that nothing reaches an X server by mistake. The game is
# then held to SDL's Wayland driver, and the window helpers look at sway's windows. sway refuses
# to run as root: as root it runs as nobody, in a runtime folder of its own that root reaches too.
start_sway() {
  local screen=${1:-1920x1080} run_as=() socket=""
  command -v sway >/dev/null || fail "sway is not installed (scripts/setup.sh --with-tests installs it)"
  SWAY_RUNTIME_DIR=$(mktemp -d)
  if (($(id -u) == 0)); then
    chown 65534:65534 "$SWAY_RUNTIME_DIR"
    run_as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  fi
  env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$SWAY_RUNTIME_DIR" XDG_RUNTIME_DIR="$SWAY_RUNTIME_DIR" \
    WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    "${run_as[@]}" sway -c /etc/sway/config </dev/null >"$WORK_DIR/sway.log" 2>&1 &
  SWAY_PID=$!
  export XDG_RUNTIME_DIR=$SWAY_RUNTIME_DIR
  unset DISPLAY WAYLAND_DISPLAY
  for _ in $(seq 1 100); do
    kill -0 "$SWAY_PID" 2>/dev/null || fail "sway ended at start: $(tail -n 20 "$WORK_DIR/sway.log")"
    socket=$(find "$SWAY_RUNTIME_DIR" -maxdepth 1 -name 'sway-ipc.*.sock' -print -quit)
    if [[ -n "$socket" ]]; then
      export SWAYSOCK=$socket
      if swaymsg -t get_outputs >/dev/null 2>&1; then
        export WAYLAND_DISPLAY
        WAYLAND_DISPLAY=$(find "$SWAY_RUNTIME_DIR" -maxdepth 1 -type s -name 'wayland-*' -printf '%f\n' | head -n 1)
        break
      fi
    fi
    sleep 0.1
  done
  [[ -n "${WAYLAND_DISPLAY:-}" ]] || fail "sway did not answer within 10 s: $(tail -n 20 "$WORK_DIR/sway.log")"
  swaymsg "output * mode $screen" >/dev/null || fail "sway cannot set its output to $screen"
  for _ in $(seq 1 50); do
    [[ "$(swaymsg -t get_outputs | jq -r '.[0].rect | "\(.width)x\(.height)"')" == "$screen" ]] && break
    sleep 0.1
  done
  [[ "$(swaymsg -t get_outputs | jq -r '.[0].rect | "\(.width)x\(.height)"')" == "$screen" ]] ||
    fail "sway's output did not become $screen"
  wtype -s 3600000 &
  SEAT_DEVICE_PIDS+=($!)
  "$WAYLAND_POINTER" hold &
  SEAT_DEVICE_PIDS+=($!)
  for _ in $(seq 1 50); do
    [[ "$(swaymsg -t get_seats | jq '.[0].capabilities')" == 3 ]] && break
    sleep 0.1
  done
  [[ "$(swaymsg -t get_seats | jq '.[0].capabilities')" == 3 ]] || fail "sway's seat has no keyboard and pointer"
  WINDOW_SYSTEM=sway
  GAME_VIDEO_DRIVER=wayland
}

# Ends the game (if still running) and sway with its bar, wallpaper and Xwayland.
stop_sway() {
  [[ -n "$SWAY_PID" ]] || return 0
  [[ -n "$GAME_PID" ]] && kill -9 "$GAME_PID" 2>/dev/null || true
  [[ -n "$GAME_PID" ]] && wait "$GAME_PID" 2>/dev/null || true
  GAME_PID=""
  if ((${#SEAT_DEVICE_PIDS[@]} > 0)); then
    kill "${SEAT_DEVICE_PIDS[@]}" 2>/dev/null || true
    wait "${SEAT_DEVICE_PIDS[@]}" 2>/dev/null || true
    SEAT_DEVICE_PIDS=()
  fi
  kill "$SWAY_PID" 2>/dev/null || true
  wait "$SWAY_PID" 2>/dev/null || true
  SWAY_PID=""
  rm -rf "$SWAY_RUNTIME_DIR"
  SWAY_RUNTIME_DIR=""
  WINDOW_SYSTEM=x11
  GAME_VIDEO_DRIVER=x11
}

# Exports DISPLAY as sway's Xwayland (which sway starts when the first X11 client connects: the
# display whose lock file holds sway's process id) for an X11 game under sway. Xwayland lets in
# only the user sway runs as; when that is nobody (as root), root is let in too, as a player's own
# programs are.
use_sway_xwayland() {
  local lock display=""
  for lock in /tmp/.X*-lock; do
    if [[ "$(tr -d ' \0\n' <"$lock" 2>/dev/null)" == "$SWAY_PID" ]]; then
      lock=${lock#/tmp/.X}
      display=":${lock%-lock}"
    fi
  done
  [[ -n "$display" ]] || fail "sway offers no Xwayland display"
  if (($(id -u) == 0)); then
    setpriv --reuid=65534 --regid=65534 --clear-groups env DISPLAY="$display" xhost +si:localuser:root >/dev/null ||
      fail "Xwayland on $display does not answer"
  fi
  export DISPLAY=$display
  GAME_VIDEO_DRIVER=x11
}

# The sway tree's node (JSON) of the window (container) $1.
sway_node() {
  swaymsg -t get_tree | jq -c --argjson id "$1" 'first(.. | objects | select(.id? == $id))'
}

# The sway tree's node of the game's window, or nothing while the game has none mapped.
sway_node_of_game() {
  swaymsg -t get_tree 2>/dev/null |
    jq -c --argjson pid "$GAME_PID" 'first(.. | objects | select(.pid? == $pid and .visible? == true))'
}

# Moves sway's pointer to the screen point ($2, $3) and, for "click" as $1, clicks the left button
# there ("move" only moves it).
sway_pointer() {
  local action=$1 x=$2 y=$3 width height
  read -r width height < <(swaymsg -t get_outputs | jq -r '.[0].rect | "\(.width) \(.height)"')
  "$WAYLAND_POINTER" "$action" "$x" "$y" "$width" "$height" || fail "could not $action at $x, $y"
}

# sway draws the pointer into the output itself, so grim's screenshots show it: out of the way it
# stays in the screen's top-left corner, over sway's bar or fullscreen's black border. A
# screenshot of the whole screen leaves out that corner, POINTER_CORNER pixels square, with
# hide_pointer_corner.
POINTER_CORNER=48
park_pointer() {
  sway_pointer move 0 0
}

# Paints the pointer's corner of the screenshot $1 black, in place.
hide_pointer_corner() {
  mogrify -fill black -draw "rectangle 0,0 $((POINTER_CORNER - 1)),$((POINTER_CORNER - 1))" "$1"
}
