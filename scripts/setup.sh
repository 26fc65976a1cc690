#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  libsdl2-dev libx11-dev libgl-dev libgl1-mesa-dri xvfb xauth xdotool
  zlib1g-dev libpng-dev libjpeg-dev libgif-dev libfreetype-dev libpcre3-dev
  libjson-c-dev libzip-dev libogg-dev libvorbisidec-dev libvorbis-dev libmpg123-dev libsndfile1-dev libcurl4-openssl-dev
  libutf8proc-dev libopenal-dev fonts-dejavu-core
  libbox2d-dev googletest libgtest-dev libgmock-dev libbenchmark-dev libabsl-dev liblua5.4-dev
  duktape duktape-dev
  clang-14 libclang-rt-14-dev valgrind
  libmimalloc-dev nettle-dev lld
  love
  graphviz
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""; [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
