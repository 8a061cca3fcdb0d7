#!/usr/bin/env bash
# The release game on each way it can show its window on Linux, measured side by side in one run:
#
#   x11        SDL's X11 driver in Xvfb, the baseline every other test uses
#   wayland    SDL's Wayland driver, a native client of a headless sway (pixman)
#   xwayland   SDL's X11 driver through the same sway's Xwayland
#
# For each: frames presented per second in steady play (the game standing in the Blue room,
# counted by the present probe two seconds after the window appeared and five seconds later),
# whether the Blue room is identical, pixel for pixel, to the Xvfb game's, and how long the close
# request (the X11 one in Xvfb, sway's kill command under sway) took to end the game. Under sway a
# player has the choice between the last two, so their frame rates are also compared directly.
#
# Usage: bench/video_drivers.sh [rounds]   (default 5). The three run one after the other in an
# order that turns each round, on one Xvfb and one sway (both 1920 x 1080) that a game has warmed
# first. Each figure is printed with its median and range over the rounds; the frame-rate ratios
# are taken round by round.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
exec /usr/bin/python3 bench/windowed.py video_drivers "${1:-5}"
