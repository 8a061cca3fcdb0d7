#!/usr/bin/env bash
# Builds Druvel for 64-bit Windows and runs its tests under Wine, all on Debian
# (scripts/druvel_build/windows.py; --help tells the options).
#
#   scripts/windows.sh [--add-source-entries] [--game-only]
exec "$(dirname "$0")/lib/build_tools.sh" windows "$@"
