#!/usr/bin/env bash
# Runs one command of Druvel's build tools (scripts/druvel_build: windows, web, release) with
# Debian's Python, installing it and python3-debian first when they are missing (as root; for
# anyone else it prints the apt-get command and stops).
#
#   scripts/lib/build_tools.sh COMMAND [OPTIONS...]
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/packages.sh
case ${1:-} in
  windows) needed_by="The Windows build" ;;
  web) needed_by="The web build" ;;
  release) needed_by="The release" ;;
  *)
    echo "usage: scripts/lib/build_tools.sh windows|web|release [OPTIONS...]" >&2
    exit 2
    ;;
esac
install_missing "$needed_by" python3 python3-debian
PYTHONPATH=scripts PYTHONDONTWRITEBYTECODE=1 exec /usr/bin/python3 -m druvel_build "$@"
