#!/usr/bin/env bash
# Proves the Debian package on a minimal Debian 12, as a player's machine would get it:
# - in a fresh minbase chroot (debootstrap --variant=minbase bookworm), `apt-get install ./<deb>`
#   installs it with everything it depends on;
# - the installed game prints its version and, on the host's X server (its socket shared into the
#   chroot), shows the Blue room identical, pixel for pixel, to the reference game's, and a close
#   request ends it with status 0;
# - `apt-get purge druvel` leaves no file of the package behind, and nothing named after the game.
# Usage: prove_deb.sh <druvel_<version>_amd64.deb> <version> <reference druvel> <x11_close_request>
# Needs root (chroot and mounts), debootstrap, and the network to Debian's archive. The pristine
# minbase tree is kept as a tarball in ~/.cache/druvel (or under $DRUVEL_CACHE), so later runs
# skip debootstrap; every run unpacks it afresh into a folder of its own (druvel-chroot.* in $TMPDIR
# or /tmp), which goes at the end once its mounts are undone; should they not all be undone, the
# proof fails, deletes nothing of the chroot and says where it is left.
source "$(dirname "$0")/../../tests/e2e/lib.sh"
source "$(dirname "$0")/chroot_mounts.sh"
DEB=$(realpath "$1")
VERSION=$2
REFERENCE_GAME=$3
CLOSE_REQUEST=$4
[[ $(id -u) == 0 ]] || fail "the proof needs root for its chroot"

cache=${DRUVEL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/druvel}
mirror=${DRUVEL_DEBIAN_MIRROR:-http://deb.debian.org/debian}
root=""

# The game and the X server go first (the game runs in the chroot), then the chroot; a chroot that
# cannot be removed safely fails the proof.
finish() {
  local status=$?
  cleanup
  remove_chroot || status=1
  exit "$status"
}
trap finish EXIT

step_started=$SECONDS
step() {
  printf '=== %s (after %d s)\n' "$*" "$((SECONDS - step_started))"
}

# The pristine minbase tree as a tarball, made once.
tarball="$cache/minbase-bookworm.tar.gz"
make_minbase_tarball() {
  local tree
  if [[ ! -f "$tarball" ]]; then
    step "debootstrap --variant=minbase bookworm (once; kept in $tarball)"
    mkdir -p "$cache"
    tree=$(mktemp -d "$cache/minbase.XXXXXX")
    debootstrap --variant=minbase --keyring=/usr/share/keyrings/debian-archive-keyring.gpg \
      bookworm "$tree" "$mirror" >"$WORK_DIR/debootstrap.log" 2>&1 ||
      { tail -n 20 "$WORK_DIR/debootstrap.log" >&2; remove_unmounted_folder "$tree"; fail "debootstrap failed"; }
    tar -C "$tree" -czf "$tarball.part" . && mv "$tarball.part" "$tarball"
    remove_unmounted_folder "$tree" || fail "could not remove the debootstrap tree"
  fi
}

in_chroot() {
  chroot "$root" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin:/usr/games \
    HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}

# Every path in the chroot but the mounted and scratch ones, one a line, sorted.
chroot_files() {
  (cd "$root" && find . -xdev \( -path ./proc -o -path ./sys -o -path ./dev -o -path ./tmp \
    -o -path ./var/cache/apt -o -path ./var/lib/apt/lists -o -path ./var/log \) -prune -o -print) |
    sed 's/^\.//' | sort
}

# The reference: the Blue room of the game built here, on the host.
start_display
save_blue_room "$REFERENCE_GAME" "$CLOSE_REQUEST" "$WORK_DIR/reference.png"

make_minbase_tarball
step "unpacking a fresh minbase Debian 12"
root=$(mktemp -d "${TMPDIR:-/tmp}/druvel-chroot.XXXXXX")
tar -C "$root" -xzf "$tarball"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount_in_chroot proc proc -t proc
mount_in_chroot sys sys -t sysfs
mount_in_chroot /dev dev --bind
mount_in_chroot /dev/pts dev/pts --bind
mount_in_chroot /tmp/.X11-unix tmp/.X11-unix --bind

step "apt-get update"
in_chroot apt-get update -qq >"$WORK_DIR/apt.log" 2>&1 || { cat "$WORK_DIR/apt.log" >&2; fail "apt-get update failed"; }
chroot_files >"$WORK_DIR/before.txt"

step "apt-get install ./$(basename "$DEB")"
cp "$DEB" "$root/tmp/"
in_chroot apt-get install -y -q "/tmp/$(basename "$DEB")" >"$WORK_DIR/apt.log" 2>&1 ||
  { tail -n 30 "$WORK_DIR/apt.log" >&2; fail "apt-get install failed"; }
rm "$root/tmp/$(basename "$DEB")"
grep -E "^(Need to get|After this operation)" "$WORK_DIR/apt.log" | sed 's/^/    /'
in_chroot dpkg-query -L druvel | sort >"$WORK_DIR/package-files.txt"
[[ "$(in_chroot druvel --version)" == "Druvel $VERSION" ]] ||
  fail "the installed game's --version says: $(in_chroot druvel --version 2>&1)"
echo "    druvel --version: Druvel $VERSION"

step "the installed game on the host's X server"
GAME_PID=""
in_chroot DISPLAY="$DISPLAY" SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11 /usr/games/druvel \
  >"$WORK_DIR/stdout" 2>"$WORK_DIR/stderr" &
GAME_PID=$!
window=$(wait_for_blue_room 60)
expect_blue_room "$window" "$WORK_DIR/reference.png" installed
"$CLOSE_REQUEST" "$window" || fail "could not send the close request"
wait_for_exit
[[ "$EXIT_STATUS" == 0 ]] || fail "the installed game ended with status $EXIT_STATUS: $(cat "$WORK_DIR/stderr")"
echo "    closed with status 0"

step "apt-get purge druvel"
in_chroot apt-get purge -y -q druvel >"$WORK_DIR/apt.log" 2>&1 ||
  { tail -n 30 "$WORK_DIR/apt.log" >&2; fail "apt-get purge failed"; }
! in_chroot dpkg-query -W druvel >/dev/null 2>&1 || fail "dpkg still knows druvel after the purge"
chroot_files >"$WORK_DIR/after.txt"
# Each file the package had is gone (directories it shares with other packages may stay).
left=()
while read -r path; do
  [[ -e "$root$path" && ! -d "$root$path" ]] && left+=("$path")
done <"$WORK_DIR/package-files.txt"
((${#left[@]} == 0)) || fail "the purge left files of the package: ${left[*]}"
# Nothing new is named after the game: neither a file the package's scripts made nor one the game
# wrote while it ran.
named=$(comm -13 "$WORK_DIR/before.txt" "$WORK_DIR/after.txt" | grep -i -e druvel || true)
[[ -z "$named" ]] || fail "after the purge these are left: $named"
echo "    no file of the package is left; the packages it brought in stay, as apt leaves them"
step "the package installs, plays and purges cleanly"
