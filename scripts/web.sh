#!/usr/bin/env bash
# Builds Druvel for the web and tests it in headless Chromium, all on Debian, or serves the page
# (scripts/druvel_build/web.py; --help tells the options).
#
#   scripts/web.sh [build | test] [--add-source-entries]
#   scripts/web.sh serve [PORT]
exec "$(dirname "$0")/lib/build_tools.sh" web "$@"
