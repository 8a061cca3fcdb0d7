#!/usr/bin/env bash
# Installs what building, running and testing Druvel needs on Debian or Ubuntu.
# As root it runs apt-get itself; otherwise it prints the exact command and stops.
set -euo pipefail

build_packages=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libgles-dev libegl-dev libpng-dev libogg-dev libvorbis-dev libspdlog-dev libfmt-dev
  libgl1-mesa-dri libegl-mesa0
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils imagemagick vorbis-tools
  clang-16 libclang-rt-16-dev
)

packages=("${build_packages[@]}")
if [[ "${1:-}" == "--with-tests" ]]; then
  packages+=("${test_packages[@]}")
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

install_command="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}"
if [[ $(id -u) -ne 0 ]]; then
  echo "Druvel needs these packages: ${missing[*]}" >&2
  echo "Install them with:" >&2
  echo "  sudo sh -c '$install_command'" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
sh -c "$install_command"
