#!/usr/bin/env bash
# Configures (on first use) and builds one of the builds in CMakePresets.json: release (build/,
# the default), asan (build-asan/) or bench (build-bench/), named by the preset or by its
# folder. Any other folder is configured as a plain Ninja build there. Further arguments go to
# CMake's configure step, on top of the preset's settings.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:-release}
target=${target%/}
shift || true
case "$target" in
  build) preset=release ;;
  build-*) preset=${target#build-} ;;
  *) preset=$target ;;
esac
if cmake --list-presets=configure 2>/dev/null | grep -q "^  \"$preset\""; then
  cmake --preset "$preset" "$@" >/dev/null
  cmake --build --preset "$preset"
else
  cmake -S . -B "$target" -G Ninja "$@" >/dev/null
  cmake --build "$target"
fi
