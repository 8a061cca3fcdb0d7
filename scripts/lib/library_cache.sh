# The cache of libraries built from Debian's source packages for another system (scripts/windows.sh,
# scripts/web.sh), one scheme for every target; source it after scripts/lib/debian_sources.sh and
# scripts/lib/library_recipes.sh, and call use_library_target first. The sourcing script defines
# step and die (as for debian_sources.sh), sets `source_dir` (the clone) and `jobs`, and has a
# variable `work` that its exit trap removes when set.

# The folder that holds one prefix per key for target $1.
library_cache_root() {
  echo "${DRUVEL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/druvel}/$1"
}

# Source package name=version of every library in the table, in its order.
library_versions() {
  local name origin package step spec
  while read -r name origin package step <&3; do
    [[ -n "$name" ]] || continue
    spec=$("${origin}_source" "$package") || exit 1
    [[ "${spec%%=*}" == "$name" ]] || die "$package is built from ${spec%%=*}, not $name"
    echo "$spec"
  done 3<<<"$library_table"
}

# The cache key: the source versions ($versions), the compiler, the recipe and the toolchain file.
# sed reads the compiler's whole answer: head would close the pipe while emcc may still write,
# and the failed write would fail the run.
library_key() {
  {
    echo "$versions"
    "$compiler" --version | sed -n 1p
    dpkg-query -W -f='${Version}\n' "$compiler_package"
    declare -f $(compgen -A function recipe_ | sort)
    echo "$library_table"
    cat "$source_dir/$toolchain"
  } | sha256sum | cut -c1-16
}

# Builds every library not yet in the cache into <cache root>/<key>, which it sets as $prefix and
# exports as the target's environment variable, through which the build's CMake toolchain file
# finds the libraries built before. Each library that is done leaves a stamp, so an interrupted
# run goes on where it stopped. One run at a time holds the cache.
build_libraries() {
  local cache_root versions
  cache_root=$(library_cache_root "$target")
  mkdir -p "$cache_root"
  versions=$(library_versions) || exit 1
  prefix="$cache_root/$(library_key)"
  export "$prefix_variable=$prefix"
  exec 9>"$cache_root/.lock"
  flock -w 3600 9 || die "another build holds $cache_root/.lock"
  # Holding the lock, any scratch folder here is left from a run that was killed.
  rm -rf "$cache_root"/work.*
  mkdir -p "$prefix/stamps"
  echo "$versions" >"$prefix/versions.txt"

  local name origin package builder spec tree started
  # The table comes on its own descriptor, so that no step can read it from standard input.
  while read -r name origin package builder <&3; do
    [[ -n "$name" && ! -e "$prefix/stamps/$name" ]] || continue
    spec=$(grep "^$name=" "$prefix/versions.txt") || die "no version known for $name"
    step "building $spec $target_words"
    started=$SECONDS
    work=$(mktemp -d "$cache_root/work.XXXXXX")
    tree=$(fetch_source "$work" "$spec")
    "$builder" "$tree"
    mv "$work/fetched" "$prefix/stamps/$name"
    rm -rf "$work"
    work=""
    echo "    $name: $((SECONDS - started)) s"
  done 3<<<"$library_table"
  exec 9>&-
  step "libraries: $prefix"
}

# Configures the build folder of CMake preset $1 (build/$1) for the libraries in $prefix. CMake
# keeps the libraries it found in the folder's cache, so the folder records the prefix it was
# configured with, and a new prefix (another cache key: new library versions, compiler or recipe)
# configures it afresh; otherwise the game would go on linking the old libraries.
configure_for_libraries() {
  local build=build/$1 fresh=()
  local recorded=$build/library-prefix.txt
  if [[ -f "$build/CMakeCache.txt" && "$(cat "$recorded" 2>/dev/null)" != "$prefix" ]]; then
    echo "    configuring $build afresh for the libraries in $prefix"
    fresh=(--fresh)
  fi
  cmake --preset "$1" "${fresh[@]}" >/dev/null
  echo "$prefix" >"$recorded"
}

# Runs "$@" and adds its time to the array `timings`.
timed() {
  local started=$SECONDS
  "$@"
  timings+=("$1: $((SECONDS - started)) s")
}
