# The cache of libraries built from Debian's source packages for another system (scripts/windows.sh,
# scripts/web.sh); source it after scripts/lib/debian_sources.sh, whose library_sources names the
# libraries' versions. The sourcing script defines step and die (as for debian_sources.sh) and:
#   library_key        prints the cache key of the versions in $versions, the compiler and the recipe
#   library_steps      an array of name:function, in build order; the function builds the source
#                      tree $1 (Debian's patches applied) and installs into $prefix
#   cache_root         the folder that holds one prefix per key
# and a variable `work` that its exit trap removes when set.

# Builds every library not yet in the cache into $cache_root/<key>, which it sets as $prefix and
# exports as the environment variable named $2, through which the build's CMake toolchain file
# finds the libraries built before; $1 names the target in the progress lines ("for MinGW"). Each
# library that is done leaves a stamp, so an interrupted run goes on where it stopped. One run at
# a time holds the cache.
build_cached_libraries() {
  local target=$1 prefix_variable=$2 versions
  mkdir -p "$cache_root"
  versions=$(library_sources) || exit 1
  prefix="$cache_root/$(library_key)"
  export "$prefix_variable=$prefix"
  exec 9>"$cache_root/.lock"
  flock -w 3600 9 || die "another build holds $cache_root/.lock"
  # Holding the lock, any scratch folder here is left from a run that was killed.
  rm -rf "$cache_root"/work.*
  mkdir -p "$prefix/stamps"
  echo "$versions" >"$prefix/versions.txt"

  local entry name builder spec tree started
  for entry in "${library_steps[@]}"; do
    name=${entry%%:*}
    builder=${entry#*:}
    [[ ! -e "$prefix/stamps/$name" ]] || continue
    spec=$(grep "^$name=" "$prefix/versions.txt") || die "no version known for $name"
    step "building $spec $target"
    started=$SECONDS
    work=$(mktemp -d "$cache_root/work.XXXXXX")
    tree=$(fetch_source "$work" "$spec")
    "$builder" "$tree"
    mv "$work/fetched" "$prefix/stamps/$name"
    rm -rf "$work"
    work=""
    echo "    $name: $((SECONDS - started)) s"
  done
  exec 9>&-
  step "libraries: $prefix"
}

# fmt and spdlog are used header-only: the headers, and a package file for find_package(spdlog)
# that gives spdlog::spdlog with the header-only switches.
install_fmtlib() {
  cp -r "$1/include/fmt" "$prefix/include/"
}

install_spdlog() {
  cp -r "$1/include/spdlog" "$prefix/include/"
  mkdir -p "$prefix/lib/cmake/spdlog"
  cat >"$prefix/lib/cmake/spdlog/spdlogConfig.cmake" <<'EOF'
# spdlog and fmt, header-only.
if(NOT TARGET spdlog::spdlog)
  add_library(spdlog::spdlog INTERFACE IMPORTED)
  set_target_properties(spdlog::spdlog PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_CURRENT_LIST_DIR}/../../../include"
    INTERFACE_COMPILE_DEFINITIONS "SPDLOG_HEADER_ONLY;SPDLOG_FMT_EXTERNAL;FMT_HEADER_ONLY")
endif()
EOF
}

# Runs "$@" and adds its time to the array `timings`.
timed() {
  local started=$SECONDS
  "$@"
  timings+=("$1: $((SECONDS - started)) s")
}
