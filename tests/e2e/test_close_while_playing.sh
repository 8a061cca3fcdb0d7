#!/usr/bin/env bash
# Closing ends the game, every time, also on a busy machine and whatever sound the player has: in
# twenty tries, each with an X server of its own and with two spinning processes keeping both
# processors busy, the game plays for three seconds with keys held down and must be gone within
# half a second of the close request, with status 0. Five tries each with SDL's own choice and no
# sound server (ALSA, no card), a PulseAudio server, PipeWire (with openbox, which closes the
# window through its own close action, as a player's click does) and SDL's dummy driver. With a
# server, the game's sound must have reached it. No thread of the game may run below its priority
# (libraries lower their helper threads, and the end of the process would wait for them).
source "$(dirname "$0")/lib.sh"
GAME=$1
CLOSE_REQUEST=$2
TRIES_PER_ROW=5

load_machine 2
rows=("none" "pulseaudio" "pipewire openbox" "dummy")
for row in "${rows[@]}"; do
  read -r sound window_manager <<<"$row"
  close_options=()
  times=()
  for try in $(seq 1 $TRIES_PER_ROW); do
    start_display
    if [[ -n "$window_manager" ]]; then
      start_window_manager
      close_options=(--window-manager)
    fi
    start_sound "$sound"
    start_game "$GAME" "${SOUND_ENV[@]}"
    window=$(wait_for_window)
    play_with_keys "$window"
    kill -0 "$GAME_PID" 2>/dev/null || fail "$sound, try $try: the game ended on its own: $(cat "$WORK_DIR/stderr")"
    expect_threads_at_game_priority
    if [[ "$sound" == pulseaudio || "$sound" == pipewire ]]; then
      game_plays_to_sound_server || fail "$sound, try $try: the game's sound never reached the server"
    fi
    close_within_half_a_second "$window" "$CLOSE_REQUEST" "${close_options[@]}"
    xdotool keyup a 2>/dev/null || true
    times+=("$CLOSE_TOOK")
    stop_sound
    stop_display
  done
  echo "sound ${sound}${window_manager:+, window manager $window_manager}: $TRIES_PER_ROW of" \
    "$TRIES_PER_ROW tries ended; milliseconds from request to exit: ${times[*]}"
done
echo "close test passed"
