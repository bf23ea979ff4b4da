#!/usr/bin/env bash
# Installs the build tree into a temporary prefix and packages it as a .deb, and runs the
# installed tolvek and tolvek-preview on the installed sample board both times; lintian checks
# the package where it is installed.
set -euo pipefail
trap 'echo "install_test.sh: line $LINENO failed: $BASH_COMMAND"' ERR
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

check() {  # where the files are, the prefix they were installed for
  local prefix=$1 board=$work/board-$RANDOM
  for program in tolvek tolvek-mkboard tolvek-preview tolvek-lint; do
    test -x "$prefix/bin/$program"
    test -f "$prefix/share/man/man1/$program.1.gz"
  done
  # The manual names the examples where this prefix put them.
  zcat "$prefix/share/man/man1/tolvek.1.gz" | grep -q "^.B $2/share/doc/tolvek/examples/$"
  "$prefix/bin/tolvek-mkboard" "$prefix/share/doc/tolvek/examples/board.txt" "$board"
  cp "$prefix/share/doc/tolvek/examples/WELCOME.INP" "$board/"
  (cd "$board" && "$prefix/bin/tolvek" /I:WELCOME.INP /O:WELCOME.OUT >/dev/null)
  grep -q "Welcome to The Harbour Light BBS, John McDonald!" "$board/WELCOME.OUT"
  "$prefix/bin/tolvek-preview" "$board/WELCOME.INP" | grep -q "John McDonald"
  # Where the preview draws pictures: the sample's coloured screen as a PNG of 80 columns.
  if [ -n "$png" ]; then
    "$prefix/bin/tolvek-preview" --format --png "$board/shot.png" \
      "$prefix/share/doc/tolvek/examples/COLOUR.INP" >"$board/stdout"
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
deb=$(ls "$work"/pkg/*.deb)
# (Read whole first: grep -q would stop reading early, and dpkg-deb fail on the closed pipe.)
info=$(dpkg-deb -I "$deb")
grep -q "Package: tolvek" <<<"$info"
# The statically linked programs depend on nothing; the preview that draws pictures on
# libansilove and the C library.
depends=$(grep "^ Depends:" <<<"$info" || true)
if [ -z "$png" ] && [ -n "$depends" ]; then
  echo "the statically linked package should depend on nothing"; echo "$info"; exit 1
fi
if [ -n "$png" ] && ! grep -q "libansilove1" <<<"$depends"; then
  echo "the package should depend on libansilove1"; echo "$info"; exit 1
fi
dpkg-deb -x "$deb" "$work/root"
check "$work/root/usr" /usr
if command -v lintian >/dev/null; then
  findings=$(lintian "$deb" 2>&1 | grep -v "running with root privileges" || true)
  if [ -n "$findings" ]; then echo "lintian: $findings"; exit 1; fi
fi
echo "installed and packaged: $(basename "$deb")"
