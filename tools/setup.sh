#!/usr/bin/env bash
# Installs every Debian package the client, its tests, tools and benchmarks need.
# Idempotent: a second run only confirms what is there.
set -euo pipefail

packages=(
  # toolchain and test frameworks
  build-essential cmake pkg-config ninja-build ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  # libFuzzer targets of the decoders (clang 14 cannot parse our C++20 with libstdc++ 12)
  clang-19 libclang-rt-19-dev
  # engine layer: window, drawing, text, sound
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev libsndfile1-dev
  # data formats, network, archives, digests
  nlohmann-json3-dev libpugixml-dev zlib1g-dev libssl-dev openssl libcurl4-openssl-dev
  libcpp-httplib-dev libmsgpack-cxx-dev libzip-dev libprotobuf-dev libprotoc-dev protobuf-compiler
  # fonts the font table maps to
  fonts-dejavu-core fonts-noto-core fonts-noto-color-emoji fonts-wqy-microhei fonts-liberation2
  # a real window for screenshots and synthetic input
  xvfb x11-apps xauth xdotool imagemagick
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#packages[@]} packages present"
  exit 0
fi

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "setup: installing ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
echo "setup: done"
