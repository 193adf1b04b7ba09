#!/usr/bin/env bash
# Sets up, builds (the release preset, in build/) and starts the game in a window. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh release
exec ./build/botmarch "$@"
