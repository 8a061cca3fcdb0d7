#!/usr/bin/env bash
# Proves the Windows installer under Wine, in a fresh Wine prefix and an X server of its own:
# - setup.exe /S puts druvel.exe and uninstall.exe into C:\Program Files\Druvel, the all-users
#   Start-menu shortcut Druvel.lnk to the game, and the game's entry in Add or Remove Programs with
#   its values; installing a second time, over the first, gives the same;
# - the installed druvel.exe passes check_exe.sh for the installer's version, the installer and
#   the uninstaller carry the game's icon, and the installed game shows the Blue room pixel for
#   pixel as the Linux game does, and ends with status 0 on a close request;
# - the uninstaller, run as its QuietUninstallString says, leaves the prefix's files and registry
#   as they were before the install, but for the changes named and explained in
#   unexplained_changes below.
# Prints the time each step took; every wait is bounded.
#
#   packaging/windows/prove_installer.sh <setup.exe> <x11_close_request> <Linux druvel>
#
# Needs 64-bit Wine, Xvfb, xdotool, x11-utils, ImageMagick and what check_exe.sh needs; as root it
# installs what is missing with apt-get, otherwise it prints the command and stops. Wine's menu
# builder is turned off: it would copy the Start-menu shortcut into the Linux desktop's menus in
# $HOME, outside the prefix.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../tests/e2e/wine_lib.sh"
source "$here/../../scripts/lib/packages.sh"

usage() {
  sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}
(($# == 3)) || usage
SETUP=$(realpath "$1")
CLOSE_REQUEST=$2
LINUX_GAME=$3
install_missing "The installer's proof" wine wine64 xvfb xauth xdotool x11-utils imagemagick \
  binutils-mingw-w64-x86-64 libxml2-utils

triplet=x86_64-w64-mingw32
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Druvel'
install_dir='C:\Program Files\Druvel'
shortcut='C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Druvel.lnk'

WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/druvel-setup-wine.XXXXXX")
export WINEPREFIX WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
prove_cleanup() {
  wine_cleanup
  rm -rf "$WINEPREFIX"
}
trap prove_cleanup EXIT

# The Unix path of a path on the prefix's drive C:.
unix_path() {
  local path=${1#C:\\}
  echo "$WINEPREFIX/drive_c/${path//\\//}"
}

# Waits (up to two minutes) until every Wine process has ended and the server has written the
# registry to the prefix.
wine_settles() {
  timeout 120 wineserver -w || fail "Wine did not settle within 120 s"
}

# The installer's version, from its own version resource.
installer_version() {
  "$triplet-windres" -i "$SETUP" -O rc | sed -n 's/^ *VALUE "ProductVersion", "\(.*\)"$/\1/p'
}

# --- the prefix and its snapshots ---------------------------------------------------------------

# A fresh prefix, then one console session in it before anything is compared: the first session
# after wineboot makes a few changes of Wine's own (it drops the empty NetworkCards key that
# wineboot left, rewrites the display classes, and a console writes its settings), which belong
# to the prefix, not to the installer.
make_prefix() {
  timeout 300 wineboot --init >/dev/null 2>&1 || fail "wineboot did not finish in 300 s"
  wine_settles
  timeout 60 wineconsole cmd /c exit >/dev/null 2>&1 || fail "the first console session failed"
  wine_settles
}

# Writes the prefix's state to $1.files (type and path of everything on drive C:, the user
# folders included) and $1.reg (every key and value of the machine, user and default user
# registries, one a line after its key, without Wine's save times).
snapshot() {
  (cd "$WINEPREFIX" && find drive_c -printf '%y %p\n' | LC_ALL=C sort >"$1.files")
  local hive
  for hive in system user userdef; do
    awk -v hive="$hive" '
      /^\[/ { key = $0; sub(/\] [0-9]+$/, "]", key); print hive " " key; next }
      /^#/ || /^;;/ || /^WINE REGISTRY/ || /^$/ { next }
      {
        line = $0
        while (line ~ /\\$/ && (getline more) > 0) { sub(/\\$/, "", line); sub(/^ +/, "", more); line = line more }
        print hive " " key " " line
      }' "$WINEPREFIX/$hive.reg"
  done | LC_ALL=C sort >"$1.reg"
}

# The differences between two snapshots, less those explained here:
# - the display adapter's DriverDateData: Wine's X11 driver registers the display again in every
#   session that shows a window, dated with that session's start;
# - the uninstaller's copy of itself: a program cannot delete its own file while it runs, so the
#   uninstaller runs from a copy in the user's temporary folder (~nsuN.tmp\Un.exe) and asks
#   Windows to delete that copy and its folder at the next restart (PendingFileRenameOperations),
#   on Windows as under Wine. Only a pending deletion of such copies, and nothing else, passes.
unexplained_changes() {
  # diff's status 1 says only that there are differences: the awk below judges them.
  { diff "$1.files" "$2.files" || true; diff "$1.reg" "$2.reg" || true; } | awk '
    !/^[<>] / { next }
    /^> [df] drive_c\/users\/[^\/]+\/Temp\/~nsu[0-9A-Za-z]*\.tmp(\/Un[_A-Za-z]*\.exe)?$/ { next }
    /^[<>] system \[System\\\\CurrentControlSet\\\\Control\\\\Class\\\\\{4D36E968-E325-11CE-BFC1-08002BE10318\}\\\\[0-9]+\] "DriverDateData"=hex:[0-9a-f,]+$/ { next }
    /^> system \[System\\\\CurrentControlSet\\\\Control\\\\Session Manager\] "PendingFileRenameOperations"=str\(7\):"/ {
      value = $0
      sub(/^[^"]*"PendingFileRenameOperations"=str\(7\):"/, "", value)
      sub(/"$/, "", value)
      n = split(value, paths, /\\0/)
      copies_only = 1
      for (i = 1; i <= n; i++)
        if (paths[i] != "" && paths[i] !~ /^\\\\\?\?\\\\C:\\\\users\\\\[^\\]+\\\\Temp\\\\~nsu[0-9A-Za-z]*\.tmp(\\\\Un[_A-Za-z]*\.exe)?$/)
          copies_only = 0
      if (copies_only) next
    }
    { print }'
}

# --- the install ----------------------------------------------------------------------------------

install_game() {
  local status=0
  timeout 120 wine "$SETUP" /S || status=$?
  [[ "$status" == 0 ]] || fail "setup.exe /S ended with status $status"
  wine_settles
}

# The value $1 of the uninstall entry, as reg query shows it: "TYPE value".
entry_value() {
  wine reg query "$uninstall_key" /v "$1" 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$1 \{4\}\(REG_[A-Z]*\) \{4\}\(.*\)$/\1 \2/p"
}

# The pictures of an executable's first icon group, as "width:bytes" (0 for 256).
icon_pictures() {
  "$triplet-windres" -i "$1" -O rc |
    awk '/ 14 \/\* RT_GROUP_ICON \*\// { on = 1 } on && /^END/ { exit } on' |
    sed -n 's/^ *"\\\([0-7]*\)\\[0-7]*\\000\\000", 1, 32, 0x\([0-9a-f]*\)L.*/\1 \2/p' |
    while read -r width bytes; do echo "$((8#$width)):$((16#$bytes))"; done | paste -sd ' '
}

check_install() {
  local dir files exe size expected name want got
  dir=$(unix_path "$install_dir")
  files=$(cd "$dir" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort | paste -sd ' ')
  [[ "$files" == "druvel.exe uninstall.exe" ]] || fail "$install_dir holds '$files', not druvel.exe and uninstall.exe"
  exe=$dir/druvel.exe
  "$here/check_exe.sh" "$exe" "$version" >/dev/null || fail "the installed druvel.exe does not pass check_exe.sh"

  # The shortcut names the installed game as its target and the game's folder as where it starts.
  local lnk
  lnk=$(unix_path "$shortcut")
  [[ -f "$lnk" ]] || fail "there is no shortcut $shortcut"
  grep -qxF "$install_dir\\druvel.exe" < <(strings -a "$lnk") || fail "the shortcut does not point at $install_dir\\druvel.exe"
  grep -qxF "$install_dir" < <(strings -a -el "$lnk") || fail "the shortcut does not start in $install_dir"

  size=$(stat -c %s "$exe")
  expected=(
    "DisplayName:REG_SZ Druvel"
    "DisplayVersion:REG_SZ $version"
    "Publisher:REG_SZ The Druvel authors"
    "DisplayIcon:REG_SZ $install_dir\\druvel.exe"
    "InstallLocation:REG_SZ $install_dir"
    "UninstallString:REG_SZ \"$install_dir\\uninstall.exe\""
    "QuietUninstallString:REG_SZ \"$install_dir\\uninstall.exe\" /S"
    "NoModify:REG_DWORD 0x1"
    "NoRepair:REG_DWORD 0x1"
    "EstimatedSize:REG_DWORD $(printf '0x%x' $(((size + 1023) / 1024)))"
  )
  for want in "${expected[@]}"; do
    name=${want%%:*}
    got=$(entry_value "$name")
    [[ "$got" == "${want#*:}" ]] || fail "$uninstall_key\\$name is '$got', not '${want#*:}'"
  done

  local game_icon
  game_icon=$(icon_pictures "$exe")
  [[ "$(icon_pictures "$SETUP")" == "$game_icon" ]] || fail "setup.exe does not carry the game's icon"
  [[ "$(icon_pictures "$dir/uninstall.exe")" == "$game_icon" ]] || fail "uninstall.exe does not carry the game's icon"
  echo "    installed: druvel.exe and uninstall.exe in $install_dir, the shortcut, the entry with its ${#expected[@]} values, the icon ($game_icon)"
}

# --- the installed game ---------------------------------------------------------------------------

play_installed_game() {
  local window
  start_wine_game "$install_dir\\druvel.exe" SDL_AUDIODRIVER=dummy
  window=$(wait_for_blue_room 60)
  expect_blue_room "$window" "$WORK_DIR/linux.png" windows
  "$CLOSE_REQUEST" "$window" || fail "could not send the close request"
  wait_for_exit
  [[ "$EXIT_STATUS" == 0 ]] || fail "the installed game ended with status $EXIT_STATUS: $(cat "$WORK_DIR/stderr")"
  echo "    the installed game closed with status 0"
  wine_settles
}

# --- the uninstall ----------------------------------------------------------------------------

# Runs the uninstaller as the entry's QuietUninstallString says: a quoted program, then /S.
uninstall_game() {
  local command program status=0
  command=$(entry_value QuietUninstallString)
  command=${command#REG_SZ }
  [[ "$command" =~ ^\"([^\"]+)\"\ /S$ ]] || fail "QuietUninstallString is not a quoted program and /S: $command"
  program=${BASH_REMATCH[1]}
  timeout 120 wine "$program" /S || status=$?
  [[ "$status" == 0 ]] || fail "$command ended with status $status"
  # The uninstaller starts its copy and ends; the copy does the work.
  wine_settles
}

check_removed() {
  local changes
  snapshot "$WORK_DIR/after"
  changes=$(unexplained_changes "$WORK_DIR/before" "$WORK_DIR/after")
  [[ -z "$changes" ]] || fail "after the uninstall the prefix differs from before the install (< before, > after):
$changes"
  ! wine reg query "$uninstall_key" >/dev/null 2>&1 || fail "$uninstall_key is still there"
  echo "    the prefix's files and registry are as before the install"
}

# --- main -------------------------------------------------------------------------------------

timings=()
timed() {
  local name=$1 started elapsed
  shift
  echo "=== $name"
  started=$(date +%s%N)
  "$@"
  elapsed=$((($(date +%s%N) - started) / 1000000))
  timings+=("$(printf '%-34s %6d.%01d s' "$name" $((elapsed / 1000)) $((elapsed % 1000 / 100)))")
  echo "    ${timings[-1]}"
}

version=$(installer_version)
[[ -n "$version" ]] || fail "setup.exe has no ProductVersion in its version resource"
echo "installer: $SETUP, version $version; Wine prefix: $WINEPREFIX"
started=$(date +%s)
timed "X server" start_display
timed "Linux reference picture" save_blue_room "$LINUX_GAME" "$CLOSE_REQUEST" "$WORK_DIR/linux.png"
timed "fresh Wine prefix" make_prefix
timed "snapshot before" snapshot "$WORK_DIR/before"
timed "setup.exe /S" install_game
timed "check the install" check_install
timed "setup.exe /S over it" install_game
timed "check the install again" check_install
timed "the installed game" play_installed_game
timed "uninstall.exe /S" uninstall_game
timed "check nothing is left" check_removed
echo "the installer is proven in $(($(date +%s) - started)) s:"
printf '    %s\n' "${timings[@]}"
