#!/usr/bin/env bash
# Makes the two Windows packages of a built druvel.exe, once check_exe.sh has passed it:
# - druvel-<version>-windows-x64.zip: a folder druvel-<version>/ with druvel.exe and README.txt
#   (for players, with Windows line ends). Every entry carries the same fixed date (that of the
#   last commit, or SOURCE_DATE_EPOCH) and nothing else of the files here;
# - druvel-<version>-windows-x64-setup.exe: the installer (installer.nsi, built by NSIS), with
#   the game's icon.
# The same program gives the same bytes in both.
#
#   packaging/windows/make_packages.sh <druvel.exe> <version> <output dir>
#
# Needs NSIS, Info-ZIP's zip, MinGW-w64's binutils and xmllint (for check_exe.sh); as root it
# installs what is missing with apt-get, otherwise it prints the command and stops.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib/packages.sh"

usage() {
  sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}
(($# == 3)) || usage
exe=$(realpath "$1")
version=$2
out_dir=$3
icon=$here/../../assets/icons/druvel.ico

work=""
trap '[[ -z "$work" ]] || rm -rf "$work"' EXIT

install_missing "Packaging for Windows" nsis zip binutils-mingw-w64-x86-64 libxml2-utils
"$here/check_exe.sh" "$exe" "$version"
mkdir -p "$out_dir"
out_dir=$(realpath "$out_dir")
work=$(mktemp -d)

# The date every zip entry carries, as seconds since 1970.
entry_date() {
  local epoch=${SOURCE_DATE_EPOCH:-}
  [[ -n "$epoch" ]] || epoch=$(git -C "$here" log -1 --format=%ct 2>/dev/null) ||
    { echo "make_packages.sh: not in a git checkout: set SOURCE_DATE_EPOCH" >&2; exit 1; }
  echo "$epoch"
}

# zip -X leaves out the owner and the access and change times, which differ from copy to copy
# (CMake's zip writer keeps them); a zip entry's date is local time without a zone, here UTC.
make_zip() {
  local folder=druvel-$version zip=$out_dir/druvel-$version-windows-x64.zip date
  date=$(entry_date)
  mkdir "$work/$folder"
  install -m 755 "$exe" "$work/$folder/druvel.exe"
  sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' "$here/README.txt" >"$work/$folder/README.txt"
  chmod 644 "$work/$folder/README.txt"
  touch -d "@$date" "$work/$folder" "$work/$folder/druvel.exe" "$work/$folder/README.txt"
  rm -f "$zip"
  (cd "$work" && TZ=UTC zip -q -X -9 "$zip" "$folder/" "$folder/druvel.exe" "$folder/README.txt")
  echo "$zip: $(stat -c %s "$zip") bytes, entries dated $(date -u -d "@$date" '+%F %T UTC')"
}

# NSIS reads its inputs and writes the installer in the scratch folder, under names of ours: a
# path from outside would reach the script's commands, where NSIS gives $ and quotes a meaning.
# With the game's date fixed too, the same program gives the same installer.
make_installer() {
  local name=druvel-$version-windows-x64-setup.exe
  mkdir "$work/installer"
  cp "$exe" "$work/installer/druvel.exe"
  cp "$icon" "$work/installer/druvel.ico"
  # The installer keeps each file's date and gives it to the installed copy: the zip's date.
  touch -d "@$(entry_date)" "$work/installer/druvel.exe"
  makensis -V2 -DVERSION="$version" -DEXE="$work/installer/druvel.exe" -DICON="$work/installer/druvel.ico" \
    -DOUTFILE="$work/installer/$name" "$here/installer.nsi"
  mv -f "$work/installer/$name" "$out_dir/$name"
  echo "$out_dir/$name: $(stat -c %s "$out_dir/$name") bytes"
}

make_zip
make_installer
