#!/usr/bin/env bash
# The terminal's signals: SIGTERM and SIGINT end the running game with status 0 within half a
# second, but a game started with SIGINT ignored (as a script's background job is, or a program
# under nohup) keeps ignoring it and plays on.
source "$(dirname "$0")/lib.sh"
GAME=$1

start_display

# A script's background job starts with SIGINT ignored, so these start the game through perl with
# SIGINT back at its default, as a game started from a terminal has it.
for signal in TERM INT; do
  SDL_VIDEODRIVER=x11 perl -e '$SIG{INT} = "DEFAULT"; exec @ARGV or die' "$GAME" \
    >"$WORK_DIR/stdout" 2>"$WORK_DIR/stderr" &
  GAME_PID=$!
  wait_for_window >/dev/null
  kill -s "$signal" "$GAME_PID"
  ends_with_success_within_half_a_second "SIG$signal"
  echo "SIG$signal ended the game with status 0"
done

start_game "$GAME"
wait_for_window >/dev/null
[[ "$(awk '/^SigIgn:/ {print $2}' "/proc/$GAME_PID/status")" =~ [2367abef]$ ]] ||
  fail "the game was expected to start with SIGINT ignored"
kill -s INT "$GAME_PID"
sleep 0.5
kill -0 "$GAME_PID" 2>/dev/null || fail "SIGINT ended a game that was started with it ignored"
kill -s TERM "$GAME_PID"
ends_with_success_within_half_a_second "SIGTERM"
echo "a game started with SIGINT ignored kept playing through it, and SIGTERM still ended it"
