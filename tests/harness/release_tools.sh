# Builds the release game and the end-to-end tools, and exports the DRUVEL_* variables through
# which the harness finds them (E2E_GAME names another build of the game, to compare). Source it
# from the clone's root, after scripts/setup.sh --with-tests.
cmake --preset release >/dev/null
cmake --build --preset release --target druvel x11_close_request sway_close_request wayland_pointer \
  present_probe >/dev/null
export DRUVEL_GAME=${E2E_GAME:-$PWD/build/release/druvel}
export DRUVEL_X11_CLOSE_REQUEST=$PWD/build/release/tests/x11_close_request
export DRUVEL_SWAY_CLOSE_REQUEST=$PWD/build/release/tests/sway_close_request
export DRUVEL_WAYLAND_POINTER=$PWD/build/release/tests/wayland_pointer
export DRUVEL_PRESENT_PROBE=$PWD/build/release/tests/libpresent_probe.so
