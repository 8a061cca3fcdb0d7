#!/usr/bin/env bash
# Builds every artefact of a release into dist/ and proves each one
# (scripts/druvel_build/release.py; --help tells what and how).
#
#   scripts/release.sh [--add-source-entries]
exec "$(dirname "$0")/lib/build_tools.sh" release "$@"
