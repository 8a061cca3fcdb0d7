#!/usr/bin/env bash
# Long reliability runs of the release game in Xvfb (not part of the test command):
#
#   scripts/reliability.sh close [tries] [NAME=value...]
#       Each try gets a fresh X server; the game plays three seconds with keys held, then gets
#       the window manager's close request and must be gone within half a second with status 0.
#       A try whose window never appears counts as failed, and the run goes on. Prints every try
#       and the counts. Default: 100 tries. The tries run while two spinning processes keep both
#       processors busy (DRUVEL_LOAD=<count> for another number, 0 for none), in Xvfb, or with
#       E2E_X_SERVER=xorg in the real Xorg server with its dummy video driver (as root; installs
#       xserver-xorg-core and xserver-xorg-video-dummy), or with E2E_COMPOSITOR=sway as a native
#       Wayland client of a fresh headless sway each try, closed by sway's kill command.
#       The sound is what a player without a sound server has (SDL's own choice: ALSA, which finds
#       no card here), or with E2E_SOUND=pulseaudio or pipewire a fresh server of that kind with a
#       null sink each try, or with E2E_SOUND=dummy SDL's dummy driver. E2E_WINDOW_MANAGER=openbox
#       runs openbox on each X server and closes the game through openbox's own close action.
#       Each try prints how long the process and the window outlived the close request, and the
#       end the median, 90th percentile and largest of each. E2E_GAME names another build of the
#       game to try (an older one, to compare). With E2E_TRACE=1 (as root; needs perf) each try
#       is traced by the kernel and the end explained: which thread left last, at which
#       priority, and how long it waited for a processor (scripts/lib/close_trace.py).
#   scripts/reliability.sh soak [minutes] [NAME=value...]
#       Random play (keys held for random times, clicks on the speaker) with sound on SDL's disk
#       driver; every 10 s the resident memory and the frames presented so far; at the end a
#       close request that must end the game with status 0. Default: 30 minutes.
#
# NAME=value pairs go into the game's environment, e.g. SDL_VIDEO_X11_FORCE_EGL=1 for EGL.
#
# The runs are a mode of the end-to-end harness (tests/harness/reliability.py); this entry installs
# what they need and builds the release game and the close tools for them.
#
# Reports (the list of tries; for a failed try the game's standard error, its process state and,
# where gdb is installed, its threads' backtraces) go to a new folder under ${TMPDIR:-/tmp},
# named at the end; never into the clone. Needs what `scripts/setup.sh --with-tests` installs.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ "${1:-}" == close || "${1:-}" == soak ]] || {
  sed -n '2,/^set -euo/{/^set -euo/!p}' "$0" >&2
  exit 2
}
scripts/setup.sh --with-tests
source scripts/lib/packages.sh
[[ "${E2E_X_SERVER:-xvfb}" != xorg ]] ||
  install_missing "The Xorg reliability runs" xserver-xorg-core xserver-xorg-video-dummy
[[ -z "${E2E_TRACE:-}" ]] || install_missing "Tracing the closes" linux-perf
source tests/harness/release_tools.sh
PYTHONPATH=tests exec /usr/bin/python3 -m harness reliability "$@"
