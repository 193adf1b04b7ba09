#!/usr/bin/env bash
# Installs the Debian packages the game needs, if any is missing.
# `deps.sh fuzz` also installs what the fuzz targets need (docs/fuzzing.md), `deps.sh web` what
# the browser build needs (docs/browser.md).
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
case "${1:-}" in
  "") ;;
  # --- fuzzing (begin): clang and its libFuzzer runtime, only when asked for
  fuzz) packages+=(clang libclang-rt-14-dev) ;;
  # --- fuzzing (end)
  # The browser build (scripts/web.sh, docs/browser.md): emscripten, the tools that fetch and
  # unpack Debian's source packages of SDL2 and Bullet, node and npm for its tests, chromium.
  # A node that brings its own npm (as some machines' do) conflicts with Debian's npm package.
  web)
    packages+=(emscripten dpkg-dev nodejs chromium)
    command -v npm >/dev/null || packages+=(npm)
    ;;
  *)
    echo "usage: $0 [fuzz|web]" >&2
    exit 2
    ;;
esac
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
