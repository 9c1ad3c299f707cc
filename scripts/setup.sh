#!/usr/bin/env bash
# Installs everything the build, the tests and the programs need on Debian 12.
# Safe to run more than once.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev libgl-dev
  libjpeg-dev zlib1g-dev libbz2-dev bzip2
  libgtest-dev libgmock-dev libbenchmark-dev liblitehtml-dev
  clang-14 libclang-rt-14-dev
  fonts-liberation locales
  fonts-dejavu-core fonts-droid-fallback
  xvfb xauth x11-utils xfonts-base imagemagick openbox xdotool
  freerdp2-dev
  libx11-dev libxres-dev xdg-utils alsa-utils
  # Real test inputs written elsewhere (tools/test_corpora.h): the PNG suite,
  # GIF/JPEG pictures, bzip2 streams, HTML tree-construction inputs, go1.html.
  golang-1.19-src golang-golang-x-net-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup: these packages are missing and installing them needs root: ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
