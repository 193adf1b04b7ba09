#!/usr/bin/env bash
# Installs puppeteer-core 24 (without a browser: the tests drive Debian's chromium) into
# build-web/npm for the browser test and benchmark. Does nothing when it is already there.
# No lock file is kept: the version range is the pin.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
prefix="$root/build-web/npm"
installed="$prefix/node_modules/puppeteer-core/package.json"
if [ -f "$installed" ] && node -e 'process.exit(require(process.argv[1]).version.startsWith("24.") ? 0 : 1)' "$installed"; then
  exit 0
fi
for tool in node npm; do
  command -v "$tool" >/dev/null || { echo "install.sh: $tool is missing (Debian: apt-get install nodejs npm)" >&2; exit 1; }
done
mkdir -p "$prefix"
echo "Installing puppeteer-core 24 into $prefix"
PUPPETEER_SKIP_DOWNLOAD=1 npm install --no-save --no-package-lock --no-audit --no-fund --prefix "$prefix" puppeteer-core@24
