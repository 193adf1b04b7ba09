#!/usr/bin/env bash
# Sets up, builds (the release preset, in build/) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh release
ctest --preset release -j "$(nproc)"
