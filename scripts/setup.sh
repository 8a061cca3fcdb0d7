#!/usr/bin/env bash
# Installs what building and playing Druvel needs on Debian or Ubuntu; with --with-tests, also what
# its tests and benchmarks need. As root it runs apt-get itself; otherwise it prints the exact
# command and stops.
set -euo pipefail
source "$(dirname "$0")/lib/packages.sh"

build_packages=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libgles-dev libegl-dev libpng-dev libogg-dev libvorbis-dev libspdlog-dev libfmt-dev
  libgl1-mesa-dri libegl-mesa0
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils imagemagick vorbis-tools python3-pytest python3-pil
  sway sway-backgrounds grim wtype xwayland x11-xserver-utils jq
  openbox pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber dbus-daemon
  clang-16 libclang-rt-16-dev
  python3-debian
  libfuse3-dev
)

packages=("${build_packages[@]}")
if [[ "${1:-}" == "--with-tests" ]]; then
  packages+=("${test_packages[@]}")
fi
install_missing Druvel "${packages[@]}"
