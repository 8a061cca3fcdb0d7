# Helpers for running the Windows game under Wine in the end-to-end X server, on top of lib.sh
# (which has the Blue room's reference picture and its check): the Windows game started under
# Wine, and Wine's own processes ended with the test. Source it (it sources lib.sh); WINEPREFIX
# names an initialised prefix by the time a game starts.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
export WINEDEBUG=-all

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
