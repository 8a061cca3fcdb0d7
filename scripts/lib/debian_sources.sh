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
  apt-cache show --no-all-versions "$1" 2>/dev/null | awk '
    /^Package:/ { name = $2 }
    /^Version:/ { version = $2 }
    /^Source:/ { name = $2; if ($3 ~ /^\(.*\)$/) source_version = substr($3, 2, length($3) - 2) }
    END {
      if (version == "") exit 1
      print name "=" (source_version != "" ? source_version : version)
    }' || die "apt knows no version of $1 (run apt-get update)"
}

# Where entries are added.
added_sources=/etc/apt/sources.list.d/druvel-sources.list

# Prints, one per line in the one-line format, the deb-src entries that apt lacks for the Debian and
# Ubuntu archives it installs from: for every archive, suite and component of a deb entry (in
# either format, disabled ones left out) that no deb-src entry in any file has yet, grouped as the
# deb entries are. Debug symbol archives have no sources and are left out.
missing_source_entries() {
  local files=() file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [[ -f "$file" ]] && files+=("$file")
  done
  ((${#files[@]})) || return 0
  awk '
    function note(type, uri, suite, component, options,    key, group) {
      sub(/\/+$/, "", uri)
      key = uri " " suite " " component
      if (type == "deb-src") {
        have[key] = 1
      } else if (type == "deb" && uri ~ /(debian|ubuntu)/ && uri !~ /-debug$/ && !(key in wanted)) {
        wanted[key] = 1
        group = options uri " " suite
        if (!(group in components)) order[++groups] = group
        components[group] = components[group] SUBSEP component
        keys[group] = keys[group] SUBSEP key
      }
    }
    function end_stanza(    t, u, s, c, nt, nu, ns, nc, T, U, S, C) {
      if (stanza && tolower(enabled) != "no") {
        nt = split(types, T, " "); nu = split(uris, U, " ")
        ns = split(suites, S, " "); nc = split(comps, C, " ")
        if (nc == 0) { nc = 1; C[1] = "" }
        for (t = 1; t <= nt; t++) for (u = 1; u <= nu; u++) for (s = 1; s <= ns; s++)
          for (c = 1; c <= nc; c++) note(T[t], U[u], S[s], C[c], signed_by)
      }
      stanza = 0; types = uris = suites = comps = enabled = signed_by = ""
    }
    FNR == 1 { end_stanza(); deb822 = FILENAME ~ /\.sources$/ }
    deb822 && /^[ \t]*$/ { end_stanza(); next }
    deb822 && /^[A-Za-z-]+:/ {
      stanza = 1
      field = tolower(substr($0, 1, index($0, ":") - 1))
      value = substr($0, index($0, ":") + 1)
      gsub(/^[ \t]+|[ \t]+$/, "", value)
      if (field == "types") types = value
      else if (field == "uris") uris = value
      else if (field == "suites") suites = value
      else if (field == "components") comps = value
      else if (field == "enabled") enabled = value
      else if (field == "signed-by" && value ~ /^\//) signed_by = "[signed-by=" value "] "
      next
    }
    deb822 { next }
    {
      line = $0
      sub(/#.*/, "", line)
      options = ""
      if (match(line, /\[[^]]*\]/)) {
        options = substr(line, RSTART, RLENGTH) " "
        line = substr(line, 1, RSTART - 1) " " substr(line, RSTART + RLENGTH)
      }
      n = split(line, F, " ")
      if (n < 3 || (F[1] != "deb" && F[1] != "deb-src")) next
      if (n == 3) note(F[1], F[2], F[3], "", options)
      for (i = 4; i <= n; i++) note(F[1], F[2], F[3], F[i], options)
    }
    END {
      end_stanza()
      for (g = 1; g <= groups; g++) {
        group = order[g]
        split(substr(components[group], 2), C, SUBSEP)
        n = split(substr(keys[group], 2), K, SUBSEP)
        line = ""
        lacking = 0
        for (i = 1; i <= n; i++) if (!(K[i] in have)) { line = line (C[i] == "" ? "" : " " C[i]); lacking = 1 }
        if (lacking) print "deb-src " group line
      }
    }' "${files[@]}"
}

source_index_present() {
  apt-cache showsrc zlib 2>/dev/null | grep '^Version:' >/dev/null
}

# Makes sure apt can fetch Debian's source packages. Entries are added only when asked; without
# the question, what would be added is printed and the run stops before anything is installed.
enable_source_entries() {
  local missing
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
    apt-cache showsrc "$name" | sed -n 's/^Version: //p' |
      awk -v u="$upstream-" -v v="$version" 'index($0, u) == 1 && $0 != v' | sort -u -r -V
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
