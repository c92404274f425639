#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benches need.
# Only missing packages are installed, so a second run costs a few dpkg queries.
set -euo pipefail

PACKAGES=(
  # build
  g++ cmake ninja-build pkg-config ccache lld libgtest-dev libgmock-dev libbenchmark-dev
  # libraries the engine calls
  zlib1g-dev liblzo2-dev libjpeg-dev libogg-dev libvorbis-dev libfreetype-dev
  liblua5.1-0-dev libsdl1.2-dev libsdl-mixer1.2-dev
  # platform layers
  libglfw3-dev libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0 libfontconfig-dev
  fonts-dejavu-core fonts-wqy-zenhei xvfb xauth
  # used only by tests and benches as independent references
  libeigen3-dev libtinyxml2-dev
  # the benches' instruction counter (callgrind, and its header the bench programs include)
  valgrind
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg -s "$p" >/dev/null 2>&1; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq || true
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
