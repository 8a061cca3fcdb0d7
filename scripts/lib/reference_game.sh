# The Linux game as the reference that the other systems' games are compared with, for
# scripts/windows.sh and scripts/web.sh; source it. The sourcing script defines step and sets
# `jobs`.

# Builds the Linux game and sets `linux_game` to it: the debug build when there is one, as after
# scripts/test.sh; otherwise the release game. With `close_request` it also builds the tool that
# sends the game's window its close request (in the tests' folder of that build, which needs
# GoogleTest) and sets `linux_close_request` to it.
build_linux_game() {
  local build=build/debug targets=(druvel)
  [[ "${1:-}" == close_request ]] && targets+=(x11_close_request)
  step "building the Linux reference game"
  if [[ ! -f build/debug/build.ninja ]]; then
    build=build/release
    cmake --preset release >/dev/null
  fi
  cmake --build "$build" --target "${targets[@]}" -j "$jobs" >/dev/null
  linux_game=$build/druvel
  linux_close_request=$build/tests/x11_close_request
}
