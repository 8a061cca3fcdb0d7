#!/usr/bin/env bash
# The game against the least its jobs need, measured side by side in one run on this machine:
#
#   start-up     process start to the first frame on screen: the game against minimal_gl atlas
#                (a 675 x 675 ES 2.0 window that compiles one shader pair and uploads a
#                1024 x 1024 texture before its first frame)
#   memory       peak resident memory a second after that first frame, same pair
#   frame rate   frames presented per second in steady play (the game standing in the Blue room)
#                against minimal_gl quads (four textured, blended quads a frame)
#   allocations  heap allocations per second in the same runs, the GL driver's included
#   decoding     the game's own music to 16-bit samples: the game's loader against libvorbisfile
#   mixing       one mixing pass, per output sample and voice, against a plain saturating add
#
# Usage: bench/compare.sh [rounds]   (default 5). NAME=value pairs in the environment reach both
# programs (e.g. SDL_VIDEO_X11_FORCE_EGL=1 for EGL). The two programs of a pair run one after the
# other, in alternating order, against one private Xvfb that a GL client has warmed first (the
# first GL client of a fresh server is several times slower than later ones). Each figure is
# printed with its median and range over the rounds; ratios are taken round by round.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
exec /usr/bin/python3 bench/windowed.py compare "${1:-5}"
