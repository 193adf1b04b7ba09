#!/usr/bin/env bash
# Installs the Debian packages the game needs, if any is missing.
# `deps.sh fuzz` also installs what the fuzz targets need (docs/fuzzing.md).
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  libglm-dev nlohmann-json3-dev libbullet-dev libcli11-dev
  libsdl2-dev libepoxy-dev libstb-dev fonts-dejavu-core libx11-dev
  libcairo2-dev libfontconfig-dev
  libgtest-dev libbenchmark-dev
  xvfb xauth
  xdotool
  clang-format
)
# --- fuzzing (begin): clang and its libFuzzer runtime, only when asked for
if [ "${1:-}" = "fuzz" ]; then
  packages+=(clang libclang-rt-14-dev)
elif [ $# -gt 0 ]; then
  echo "usage: $0 [fuzz]" >&2
  exit 2
fi
# --- fuzzing (end)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y "${missing[@]}"
fi
