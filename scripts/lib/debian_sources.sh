# Debian's source packages for the scripts that build the game's libraries for other systems
# (scripts/windows.sh, scripts/web.sh); source it after scripts/lib/packages.sh. The sourcing
# script defines step (prints a progress line) and die (prints its message and exits), and sets:
#   script_name          the script's file name, for messages
#   needed_by            what needs the sources, for messages ("The Windows build")
#   add_source_entries   1 when missing deb-src entries may be added

# The source package name=version of the installed binary package $1.
installed_source() {
  installed "$1" || die "$1 is not installed (scripts/setup.sh installs it)"
  dpkg-query -W -f='${source:Package}=${source:Version}\n' "$1"
}

# The source package name=version of the version of binary package $1 that apt would install.
candidate_source() {
  local version fields source
  version=$(apt-cache policy "$1" | sed -n 's/^ *Candidate: //p')
  [[ -n "$version" && "$version" != "(none)" ]] || die "apt knows no version of $1 (run apt-get update)"
  fields=$(apt-cache show "$1=$version")
  # Source: names the source package when it differs, and its version when that differs too.
  source=$(sed -n '/^Source: /{s///p;q}' <<<"$fields")
  source=${source:-$1}
  if [[ "$source" =~ ^([^ ]+)\ \((.+)\)$ ]]; then
    echo "${BASH_REMATCH[1]}=${BASH_REMATCH[2]}"
  else
    echo "$source=$version"
  fi
}

# Where entries are added.
added_sources=/etc/apt/sources.list.d/druvel-sources.list

# Prints the deb-src entries apt lacks, one a line in the one-line format (see the program, which
# reads apt's view of its sources with Debian's Python and python3-debian).
missing_source_entries() {
  /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/missing_source_entries.py"
}

source_index_present() {
  apt-cache showsrc zlib 2>/dev/null | grep '^Version:' >/dev/null
}

# Makes sure apt can fetch Debian's source packages. Entries are added only when asked; without
# the question, what would be added is printed and the run stops before anything else is
# installed (python3-debian, which reads apt's sources, comes first).
enable_source_entries() {
  local missing
  install_missing "$needed_by" python3-debian
  missing=$(missing_source_entries)
  if [[ -z "$missing" ]]; then
    source_index_present && return 0
    step "reading the source package indexes (apt-get update)"
    as_root_or_explain "apt-get update" "$needed_by needs apt's source package indexes."
    source_index_present || die "apt has deb-src entries but no source of zlib: check them with apt-cache showsrc zlib"
    return 0
  fi
  if [[ "$add_source_entries" != 1 ]]; then
    {
      echo "$script_name: $needed_by needs Debian's source packages, and apt has no deb-src"
      echo "entries for them. It would add these lines to $added_sources"
      echo "and run apt-get update:"
      sed 's/^/    /' <<<"$missing"
      echo "Run scripts/$script_name --add-source-entries (or set DRUVEL_ADD_SOURCE_ENTRIES=1) to add them,"
      echo "or add them yourself."
    } >&2
    exit 1
  fi
  if [[ $(id -u) -ne 0 ]]; then
    echo "$script_name: adding these deb-src entries to $added_sources needs root:" >&2
    sed 's/^/    /' <<<"$missing" >&2
    exit 1
  fi
  step "adding deb-src entries to $added_sources"
  sed 's/^/    /' <<<"$missing"
  [[ -e "$added_sources" ]] ||
    echo "# Debian's source packages, from which Druvel's scripts build the Windows and web libraries." >"$added_sources"
  printf '%s\n' "$missing" >>"$added_sources"
  apt-get update
  source_index_present || die "apt-get source still finds no source of zlib after adding the entries"
}

# Downloads and unpacks (with Debian's patches applied) one source package into $1/src and prints
# the tree's path. When the archive no longer serves the source of the installed revision (a
# security update replaced it), the newest Debian revision of the same upstream version that it
# does serve stands in for it.
fetch_source() {
  local work=$1 name=${2%%=*} version=${2#*=}
  local upstream=${version%-*} candidates candidate
  candidates=$(
    echo "$version"
    apt-cache showsrc "$name" | sed -n 's/^Version: //p' | sort -u -r -V |
      while read -r candidate; do
        [[ "$candidate" != "$upstream-"* || "$candidate" == "$version" ]] || echo "$candidate"
      done
  )
  for candidate in $candidates; do
    rm -rf "$work/src"
    mkdir -p "$work/src"
    if (cd "$work/src" && apt-get source -qq "$name=$candidate" >"$work/fetch.log" 2>&1); then
      [[ "$candidate" == "$version" ]] ||
        echo "    the archive no longer has $name $version; built $candidate instead" >&2
      echo "$name=$candidate" >"$work/fetched"
      find "$work/src" -mindepth 1 -maxdepth 1 -type d | head -n 1
      return 0
    fi
  done
  cat "$work/fetch.log" >&2
  die "apt-get source $name=$version failed"
}
