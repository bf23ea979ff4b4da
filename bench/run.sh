#!/usr/bin/env bash
# Builds tolvek (release, static) and runs the side-by-side benchmark.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cmake --preset default -S "$top" >/dev/null
cmake --build "$top/build" -j 4 --target tolvek tolvek-mkboard tolvek_paths >/dev/null
exec python3 "$top/bench/bench.py" --build "$top/build" "$@"
