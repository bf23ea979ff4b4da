#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer under ASan and UBSan, and runs each for the
# given number of seconds (default 20) on a copy of its committed corpus.
#   fuzz/run.sh 20         # what CI runs
#   fuzz/run.sh 36000      # ten hours a target
set -euo pipefail
seconds=${1:-20}
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-fuzz
cmake -S "$top" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTOLVEK_FUZZ=ON -DTOLVEK_TESTS=OFF -DTOLVEK_TESTS_IN_ALL=ON -DTOLVEK_WERROR=ON -DTOLVEK_STATIC=OFF \
  "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -fno-sanitize-recover=all" >/dev/null
cmake --build "$build" -j 4 >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for name in expand records handoff colour run files; do
  cp -r "$top/fuzz/corpus/$name" "$work/$name"
  echo "== $name: $seconds s"
  status=0
  # A whole run's input holds CONFIG.DAT (5660 bytes) and the other records.
  max_len=4096
  [ "$name" = run ] && max_len=32768
  "$build/fuzz_$name" -max_total_time="$seconds" -dict="$top/fuzz/macros.dict" \
    -max_len="$max_len" -print_final_stats=1 -artifact_prefix="$work/" "$work/$name" >"$work/$name.log" 2>&1 || status=$?
  grep -E '^stat::number_of_executed_units|DONE|ERROR|SUMMARY|Test unit written' "$work/$name.log" || true
  # The coverage the target reached (libFuzzer's "cov:"), which shows the libraries are
  # instrumented: the expand target passes 1,000 within seconds only then.
  coverage=$(grep -o 'cov: [0-9]*' "$work/$name.log" | tail -n 1 | cut -d' ' -f2)
  echo "coverage: ${coverage:-0}"
  if [ "$name" = expand ] && [ "${coverage:-0}" -le 1000 ] && [ "$seconds" -ge 20 ]; then
    echo "the expand target reached a coverage of ${coverage:-0}: are the libraries instrumented?"
    exit 1
  fi
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$work/$name.log"
    mkdir -p "$build/findings" && cp "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$build/findings/" 2>/dev/null || true
    echo "finding in $name (kept in $build/findings)"
    exit 1
  fi
done
