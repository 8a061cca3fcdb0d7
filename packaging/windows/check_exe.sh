#!/usr/bin/env bash
# Checks that a built druvel.exe is fit to ship alone: it imports only Windows system DLLs (the
# C++ runtime and SDL are linked in), its version resource holds the given version and the
# game's names, its application manifest is embedded, and its icon group holds the six sizes.
# Prints what it found; exits non-zero at the first thing that is wrong.
#
#   packaging/windows/check_exe.sh <druvel.exe> <version>
#
# Reads the program with MinGW-w64's binutils (objdump, objcopy, and windres, which turns the
# resources back into resource script text) and checks the manifest with xmllint (libxml2-utils).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

usage() {
  sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}
(($# == 2)) || usage
exe=$1
version=$2
[[ -f "$exe" ]] || { echo "check_exe.sh: no such file: $exe" >&2; exit 2; }
[[ "$version" =~ ^([0-9]+)\.([0-9]+)\.([0-9]+)$ ]] ||
  { echo "check_exe.sh: the version is major.minor.patch, not $version" >&2; exit 2; }
major=${BASH_REMATCH[1]} minor=${BASH_REMATCH[2]} patch=${BASH_REMATCH[3]}

triplet=x86_64-w64-mingw32
for tool in "$triplet-objdump" "$triplet-objcopy" "$triplet-windres" xmllint; do
  command -v "$tool" >/dev/null ||
    { echo "check_exe.sh: $tool is missing (binutils-mingw-w64-x86-64, libxml2-utils)" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "check_exe.sh: $exe: $*" >&2
  exit 1
}

# The DLLs every Windows from 7 on has in its system folder, of those the game may use. A DLL of
# MinGW's (libstdc++-6, libgcc_s, libwinpthread-1) or SDL2.dll here would mean that druvel.exe no
# longer starts alone.
system_dlls=(advapi32 gdi32 imm32 kernel32 msvcrt ole32 oleaut32 setupapi shell32 user32 version winmm)

check_imports() {
  local imports=() dll name
  mapfile -t imports < <("$triplet-objdump" -p "$exe" | sed -n 's/^\s*DLL Name: //p')
  ((${#imports[@]})) || fail "objdump found no imported DLL"
  for dll in "${imports[@]}"; do
    name=${dll,,}
    [[ " ${system_dlls[*]} " == *" ${name%.dll} "* ]] ||
      fail "imports $dll, which is not one of Windows' own DLLs (${system_dlls[*]})"
  done
  echo "imports only Windows system DLLs: ${imports[*]}"
}

# The resources as resource script text (windres reads the program's .rsrc section).
resources=$work/resources.rc
"$triplet-windres" -i "$exe" -O rc -o "$resources" 2>"$work/windres.log" ||
  fail "windres cannot read its resources: $(cat "$work/windres.log")"

# The lines of the resource of type $1 and name $2, from its header to its END.
resource() {
  awk -v header="^$2 $1( |\$)" '$0 ~ header { on = 1 } on { print } on && /^END/ { exit }' "$resources"
}

check_version() {
  local info numeric="$major, $minor, $patch, 0" expected line
  info=$(resource VERSIONINFO 1)
  [[ -n "$info" ]] || fail "has no version resource"
  # windres writes a character outside ASCII in octal: \251 is the copyright sign, U+00A9.
  expected=(
    " FILEVERSION $numeric"
    " PRODUCTVERSION $numeric"
    "VALUE \"FileVersion\", \"$version\""
    "VALUE \"ProductVersion\", \"$version\""
    'VALUE "ProductName", "Druvel"'
    'VALUE "FileDescription", "Druvel"'
    'VALUE "CompanyName", "The Druvel authors"'
    'VALUE "LegalCopyright", L"Copyright \251 2026 The Druvel authors"'
    'VALUE "OriginalFilename", "druvel.exe"'
    'VALUE "InternalName", "druvel"'
  )
  for line in "${expected[@]}"; do
    grep -qxF "$line" < <(sed 's/^ \{2,\}//' <<<"$info") ||
      fail "the version resource lacks '$line'; it reads:
$info"
  done
  echo "version resource: $version ($numeric), Druvel, The Druvel authors, Copyright © 2026, druvel.exe"
}

# The manifest as CMake configures it must be in the resources byte for byte, as resource 1 of
# type RT_MANIFEST, and be well-formed XML (Windows refuses to start a program whose manifest is not).
check_manifest() {
  local manifest=$work/druvel.manifest hex_rsrc hex_manifest
  sed -e "s/@PROJECT_VERSION_MAJOR@/$major/g" -e "s/@PROJECT_VERSION_MINOR@/$minor/g" \
    -e "s/@PROJECT_VERSION_PATCH@/$patch/g" -e "s/@PROJECT_VERSION@/$version/g" \
    "$here/druvel.manifest" >"$manifest"
  xmllint --noout "$manifest" || fail "the manifest is not well-formed XML"
  grep -q '^1 24 /\* RT_MANIFEST \*/' "$resources" || fail "has no manifest (resource 1 of type 24)"
  "$triplet-objcopy" -O binary --only-section=.rsrc "$exe" "$work/rsrc.bin"
  # Bytes as " xx" each, so that a match starts on a byte.
  hex_rsrc=$(od -An -v -tx1 "$work/rsrc.bin" | tr -d '\n')
  hex_manifest=$(od -An -v -tx1 "$manifest" | tr -d '\n')
  [[ "$hex_rsrc" == *"$hex_manifest"* ]] ||
    fail "the embedded manifest is not packaging/windows/druvel.manifest for version $version"
  echo "manifest: embedded, $(wc -c <"$manifest") bytes, version $major.$minor.$patch.0, well-formed"
}

# The first icon group, the one Explorer shows, with its pictures of 16 to 256 pixels (windres
# writes each element's width as an octal byte, 256 as 0) at 32 bits.
check_icon() {
  local group sizes
  group=$(resource 14 1)
  [[ -n "$group" ]] || fail "has no icon group 1"
  grep -q "Has 6 elements" <<<"$group" || fail "icon group 1 does not hold 6 pictures:
$group"
  sizes=$(sed -n 's/^ *"\\\([0-7]*\)\\[0-7]*\\000\\000", 1, 32, .*/\1/p' <<<"$group" |
    while read -r octal; do echo $(((8#$octal) == 0 ? 256 : 8#$octal)); done | paste -sd ' ')
  [[ "$sizes" == "16 32 48 64 128 256" ]] ||
    fail "icon group 1 has the 32-bit sizes '$sizes', not '16 32 48 64 128 256':
$group"
  echo "icon group 1: 6 pictures of $sizes pixels, 32 bits"
}

check_imports
check_version
check_manifest
check_icon
echo "$exe: fit to ship"
