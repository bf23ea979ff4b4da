#!/usr/bin/env bash
# Installs the build tree into a temporary prefix and packages it as two .deb packages (tolvek,
# which needs no library, and tolvek-preview), and runs the installed programs on the installed
# sample board both times; lintian checks both packages where it is installed.
set -euo pipefail
trap 'echo "install_test.sh: line $LINENO failed: $BASH_COMMAND"' ERR
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

check() {  # where the files are, the prefix they were installed for
  local prefix=$1 board=$work/board-$RANDOM doc=$1/share/doc/tolvek
  for program in tolvek tolvek-mkboard tolvek-preview tolvek-lint; do
    test -x "$prefix/bin/$program"
    test -f "$prefix/share/man/man1/$program.1.gz"
  done
  # The manual names the examples where this prefix put them.
  zcat "$prefix/share/man/man1/tolvek.1.gz" | grep -q "^.B $2/share/doc/tolvek/examples/$"
  # Every link of the installed README leads to an installed file.
  for link in $(grep -o '](\([^)#]*\)' "$doc/README.md" | sed 's/^](//'); do
    test -f "$doc/$link" || { echo "README links $link, which is not installed"; exit 1; }
  done
  "$prefix/bin/tolvek-mkboard" "$doc/examples/board.txt" "$board"
  cp "$doc/examples/WELCOME.INP" "$board/"
  (cd "$board" && "$prefix/bin/tolvek" /I:WELCOME.INP /O:WELCOME.OUT >/dev/null)
  grep -q "Welcome to The Harbour Light BBS, John McDonald!" "$board/WELCOME.OUT"
  "$prefix/bin/tolvek-preview" "$board/WELCOME.INP" | grep -q "John McDonald"
  # Where the preview draws pictures: the sample's coloured screen as a PNG of 80 columns.
  if [ -n "$png" ]; then
    "$prefix/bin/tolvek-preview" --format --png "$board/shot.png" "$doc/examples/COLOUR.INP" \
      >"$board/stdout"
    test ! -s "$board/stdout"
    test "$(od -An -tx1 -N24 "$board/shot.png" | tr -d ' \n')" = \
      "89504e470d0a1a0a0000000d4948445200000280000000c0"  # PNG, IHDR 640 x 192
  fi
  # The chain program needs nothing beside it.
  ! readelf -d "$prefix/bin/tolvek" 2>/dev/null | grep -q NEEDED
}

# The preview draws pictures where it was linked with libansilove.
png=$(readelf -d "$build/tolvek-preview" 2>/dev/null | grep -o 'libansilove[^]]*' || true)

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" || { cat "$work/install.log"; exit 1; }
check "$work/prefix" "$work/prefix"

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
chain=$(ls "$work"/pkg/tolvek_*.deb)
preview=$(ls "$work"/pkg/tolvek-preview_*.deb)
# (Read whole first: grep -q would stop reading early, and dpkg-deb fail on the closed pipe.)
chain_info=$(dpkg-deb -I "$chain")
preview_info=$(dpkg-deb -I "$preview")
grep -q "^ Package: tolvek$" <<<"$chain_info"
grep -q "^ Package: tolvek-preview$" <<<"$preview_info"
# The chain's package depends on nothing and only suggests the preview, which took over the
# preview from the tolvek package of 1.2.
if grep -q "^ Depends:" <<<"$chain_info"; then
  echo "the chain's package should depend on nothing"; echo "$chain_info"; exit 1
fi
grep -q "^ Suggests: tolvek-preview$" <<<"$chain_info"
grep -q "^ Replaces: tolvek (<< 1.3.0)$" <<<"$preview_info"
grep -q "^ Breaks: tolvek (<< 1.3.0)$" <<<"$preview_info"
depends=$(grep "^ Depends:" <<<"$preview_info" || true)
if [ -z "$png" ] && [ -n "$depends" ]; then
  echo "the statically linked preview should depend on nothing"; echo "$preview_info"; exit 1
fi
if [ -n "$png" ] && ! grep -q "libansilove1" <<<"$depends"; then
  echo "the preview should depend on libansilove1"; echo "$preview_info"; exit 1
fi
# What each package holds: the preview and its manual in the preview's, the rest in tolvek's.
preview_files=$(dpkg-deb -c "$preview")
chain_files=$(dpkg-deb -c "$chain")
grep -q "usr/bin/tolvek-preview$" <<<"$preview_files"
grep -q "man1/tolvek-preview.1.gz$" <<<"$preview_files"
! grep -q "tolvek-preview" <<<"$chain_files"
for deb in "$chain" "$preview"; do dpkg-deb -x "$deb" "$work/root"; done
check "$work/root/usr" /usr
if command -v lintian >/dev/null; then
  for deb in "$chain" "$preview"; do
    findings=$(lintian "$deb" 2>&1 | grep -v "running with root privileges" || true)
    if [ -n "$findings" ]; then echo "lintian $(basename "$deb"): $findings"; exit 1; fi
  done
fi
echo "installed and packaged: $(basename "$chain") $(basename "$preview")"
