#!/usr/bin/env bash
# Formats the C++ sources with the committed .clang-format; with --check [FILE...], changes
# nothing and lists the files (the tree's, or those named) that do not follow it (exit 1 if any). Fixtures under tests/data keep their
# layout on purpose (the layer check reads them line by line).
set -euo pipefail
cd "$(dirname "$0")/.."
# Formatting differs between clang-format releases: use the one Debian 12 ships.
tool=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$tool" ]; then
  echo "format.sh: clang-format is not installed (scripts/deps.sh installs it)" >&2
  exit 2
fi
mapfile -t files < <(git ls-files -- 'src/*.h' 'src/*.cpp' 'app/*.h' 'app/*.cpp' 'tests/*.h' 'tests/*.cpp' \
  'bench/*.h' 'bench/*.cpp' 'fuzz/*.h' 'fuzz/*.cpp' ':!tests/data')
if [ "${1:-}" = "--check" ]; then
  shift
  [ $# -gt 0 ] && files=("$@")
  bad=()
  for f in "${files[@]}"; do
    "$tool" --style=file --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
  done
  if [ ${#bad[@]} -gt 0 ]; then
    printf 'not formatted (run scripts/format.sh): %s\n' "${bad[@]}" >&2
    exit 1
  fi
  echo "format.sh: ${#files[@]} files follow .clang-format"
elif [ $# -eq 0 ]; then
  "$tool" --style=file -i "${files[@]}"
else
  echo "usage: $0 [--check]" >&2
  exit 2
fi
