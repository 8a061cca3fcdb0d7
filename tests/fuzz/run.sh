#!/usr/bin/env bash
# Runs a fuzzer for a fixed number of inputs from a seed corpus of the game's own files.
# Usage: run.sh <fuzzer> <inputs> <seed file>... [-- <libFuzzer option>...]
# The corpus grows in a temporary folder; a crashing input is kept in the current folder as
# crash-<hash> and the run fails. Cases that once crashed live in regressions/<fuzzer name>/ and
# are run first, every time.
set -euo pipefail
fuzzer=$1
inputs=$2
shift 2
seeds=()
while (($# > 0)) && [[ "$1" != -- ]]; do
  seeds+=("$1")
  shift
done
[[ "${1:-}" == -- ]] && shift

corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp "${seeds[@]}" "$corpus"/

regressions=$(dirname "$0")/regressions/$(basename "$fuzzer")
if [[ -d "$regressions" ]] && compgen -G "$regressions/*" >/dev/null; then
  "$fuzzer" "$regressions"/*
fi
"$fuzzer" -runs="$inputs" -seed=1 -print_final_stats=1 "$@" "$corpus"
