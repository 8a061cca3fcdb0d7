# The Linux game as the reference that the other systems' games are compared with, for
# scripts/windows.sh and scripts/web.sh; source it. The sourcing script defines step and sets
# `jobs`.

# Builds the Linux game and sets `linux_game` to it: the debug build when there is one, as after
# scripts/test.sh; otherwise the release game.
build_linux_game() {
  step "building the Linux reference game"
  if [[ -f build/debug/build.ninja ]]; then
    cmake --build build/debug --target druvel -j "$jobs" >/dev/null
    linux_game=build/debug/druvel
  else
    cmake --preset release >/dev/null
    cmake --build build/release --target druvel -j "$jobs" >/dev/null
    linux_game=build/release/druvel
  fi
}
