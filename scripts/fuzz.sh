#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ and runs each one for the given number of
# seconds (60 by default), starting from the seed corpus. Fails when a target finds a crash, a
# leak, a hang or runaway memory; what it found is kept in build-fuzz/fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
bash scripts/deps.sh fuzz
CC=clang CXX=clang++ bash scripts/build.sh build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBOTMARCH_FUZZ=ON -DBOTMARCH_FRONTEND=OFF -DBOTMARCH_BENCH=OFF
out=build-fuzz/fuzz
failed=()
for target in level input_script; do
  mkdir -p "$out/work/$target" "$out/findings/$target"
  echo "Fuzzing ${target}_fuzzer for ${seconds} s"
  if ! ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "build-fuzz/${target}_fuzzer" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
      -detect_leaks=1 -print_final_stats=1 -dict="$out/$target.dict" \
      -artifact_prefix="$out/findings/$target/" "$out/work/$target" "$out/corpus/$target"; then
    failed+=("$target")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzing found faults in: ${failed[*]} (inputs in $out/findings/)" >&2
  find "$out/findings" -type f >&2
  exit 1
fi
