#!/usr/bin/env bash
# The game's command line, without any display: --version prints "Druvel" and the project's
# version, --help prints the usage, both end with status 0 at once; an unknown argument is a fatal
# error that names it, shows the usage and ends with a failure status.
source "$(dirname "$0")/lib.sh"
GAME=$1
version=$(sed -n 's/^project(druvel VERSION \([0-9.]*\).*/\1/p' "$E2E_DIR/../../CMakeLists.txt")
[[ -n "$version" ]] || fail "no version found in the project's CMakeLists.txt"

run_game() {
  STATUS=0
  env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$GAME" "$@" >"$WORK_DIR/stdout" 2>"$WORK_DIR/stderr" || STATUS=$?
}

run_game --version
[[ "$STATUS" == 0 ]] || fail "--version ended with status $STATUS: $(cat "$WORK_DIR/stderr")"
[[ "$(cat "$WORK_DIR/stdout")" == "Druvel $version" ]] || fail "--version printed: $(cat "$WORK_DIR/stdout")"
echo "--version: $(cat "$WORK_DIR/stdout")"

run_game --help
[[ "$STATUS" == 0 ]] || fail "--help ended with status $STATUS"
grep -q '^Usage: druvel' "$WORK_DIR/stdout" || fail "--help printed: $(cat "$WORK_DIR/stdout")"

run_game --bogus
[[ "$STATUS" != 0 && "$STATUS" != 124 ]] || fail "an unknown argument ended with status $STATUS"
grep -q 'fatal error: unknown argument "--bogus"' "$WORK_DIR/stderr" || fail "stderr: $(cat "$WORK_DIR/stderr")"
grep -q '^Usage: druvel' "$WORK_DIR/stderr" || fail "the usage was not shown: $(cat "$WORK_DIR/stderr")"
echo "an unknown argument: status $STATUS with the usage"
