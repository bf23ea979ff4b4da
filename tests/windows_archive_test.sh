#!/usr/bin/env bash
# Packs the Windows build's archive, checks what it holds (the four programs stripped, README,
# LICENSE, the manuals, the examples, the docs README links), and runs the programs unpacked
# from it on the sample board, under Wine.
set -euo pipefail
trap 'echo "windows_archive_test.sh: line $LINENO failed: $BASH_COMMAND"' ERR
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$work" && cpack -G ZIP --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; exit 1; }
zip=$(ls "$work"/pkg/tolvek-*-win64.zip)
(cd "$work" && cmake -E tar xf "$zip")
top=$(ls -d "$work"/tolvek-*-win64)
for f in tolvek.exe tolvek-preview.exe tolvek-lint.exe tolvek-mkboard.exe README.md LICENSE \
         manuals/tolvek.txt manuals/tolvek-preview.txt manuals/tolvek-lint.txt \
         manuals/tolvek-mkboard.txt examples/board.txt examples/WELCOME.INP examples/STATS.INP \
         examples/COLOUR.INP; do
  test -s "$top/$f" || { echo "the archive lacks $f"; exit 1; }
done
for link in $(grep -o '](\([^)#]*\)' "$top/README.md" | sed 's/^](//'); do
  test -f "$top/$link" || { echo "README links $link, which the archive lacks"; exit 1; }
done
# Stripped: no symbol table, no debugging sections.
for exe in "$top"/*.exe; do
  if x86_64-w64-mingw32-objdump -h "$exe" | grep -q '\.debug'; then
    echo "$(basename "$exe") is not stripped"; exit 1
  fi
done
# The manual's macro list is there, and its lines end in CR LF.
grep -q '%C_FREE_MB%' "$top/manuals/tolvek.txt"
test "$(head -c 200 "$top/manuals/tolvek.txt" | tr -cd '\r' | wc -c)" -gt 0
# A smoke run on the sample board, with the programs as unpacked.
export WINEDEBUG=-all
board=$work/board
wine "$top/tolvek-mkboard.exe" "$top/examples/board.txt" "$board" >/dev/null
cp "$top/examples/WELCOME.INP" "$board/"
(cd "$board" && wine "$top/tolvek.exe" /I:WELCOME.INP /O:WELCOME.OUT >/dev/null)
grep -q "Welcome to The Harbour Light BBS, John McDonald!" "$board/WELCOME.OUT"
(cd "$board" && wine "$top/tolvek-preview.exe" --raw WELCOME.INP) | grep -q "John McDonald"
# The tools expand wildcards themselves (cmd.exe does not); lint's findings are exit status 1.
findings=$(cd "$board" && wine "$top/tolvek-lint.exe" '*.INP' 2>&1 || true)
grep -q "WELCOME.INP:11:25: warning" <<<"$findings"
echo "archive: $(basename "$zip")"
