#!/usr/bin/env bash
# The processor time the release game takes per second of play, with and without --vsync, measured
# side by side in one run on this machine:
#
#   default   frames as fast as the machine draws them
#   vsync     druvel --vsync: frames in step with the display (Xvfb tells no refresh rate: 60 Hz)
#   hidden    druvel --vsync with its window hidden, in % of one processor
#
# Each game stands in the Blue room; two seconds after the room showed (and, for hidden, after its
# window was unmapped with xdotool), its user and system time (utime + stime of /proc/<pid>/stat,
# every thread of the process) is read at both ends of a fixed stretch of wall-clock time, and the
# present probe counts the frames shown over the same stretch. The game is then closed with the
# close request (the X11 one in Xvfb, sway's kill command under sway), and the time the game took
# to end is printed too. Sound goes to SDL's dummy driver, as in bench/compare.sh.
#
# Usage: bench/cpu_per_second.sh [rounds] [seconds]   (default 5 rounds of 10 s stretches). The
# three run one after the other in an order that turns each round, on one private Xvfb that a
# game has warmed first. With BENCH_SWAY=1 the same three run again as native Wayland clients of a
# headless sway (hidden there: the window's workspace is not shown; SDL 2.26 tells a Wayland game
# nothing of that). Each figure is printed with its median and range over the rounds; the ratios
# of vsync to default are taken round by round.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
exec /usr/bin/python3 bench/windowed.py cpu_per_second "${1:-5}" "${2:-10}"
