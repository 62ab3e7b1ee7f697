#!/usr/bin/env bash
# Installs the Debian packages the game needs (idempotent) and builds it into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  cmake g++ make pkg-config
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev libepoxy-dev
  libbox2d-dev libsqlite3-dev libcurl4-openssl-dev nlohmann-json3-dev libcli11-dev libtinygltf-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libfontconfig-dev fonts-dejavu-core libgl1-mesa-dri libegl1 libegl-mesa0 libgl1 libglx-mesa0 libgles2
  libsimdjson-dev clang libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${missing[@]}"
fi

BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}"
WERROR=OFF
[ "${CI:-}" = "true" ] && WERROR=ON
cmake -S . -B build -DCMAKE_BUILD_TYPE="$BUILD_TYPE" -DSTOPLINE_WERROR="$WERROR" >/dev/null
cmake --build build -j"$(nproc)"
