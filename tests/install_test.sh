#!/usr/bin/env bash
# Installs the build tree into a temporary prefix and packages it as a .deb, and runs the
# installed tolvek on the installed sample board both times.
set -euo pipefail
trap 'echo "install_test.sh: line $LINENO failed: $BASH_COMMAND"' ERR
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

check() {  # prefix
  local prefix=$1 board=$work/board-$RANDOM
  test -x "$prefix/bin/tolvek" && test -x "$prefix/bin/tolvek-mkboard"
  test -f "$prefix/share/man/man1/tolvek.1" && test -f "$prefix/share/man/man1/tolvek-mkboard.1"
  "$prefix/bin/tolvek-mkboard" "$prefix/share/doc/tolvek/examples/board.txt" "$board"
  cp "$prefix/share/doc/tolvek/examples/WELCOME.INP" "$board/"
  (cd "$board" && "$prefix/bin/tolvek" /I:WELCOME.INP /O:WELCOME.OUT >/dev/null)
  grep -q "Welcome to The Harbour Light BBS, John McDonald!" "$board/WELCOME.OUT"
}

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" || { cat "$work/install.log"; exit 1; }
check "$work/prefix"

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/pkg/*.deb)
# (Read whole first: grep -q would stop reading early, and dpkg-deb fail on the closed pipe.)
info=$(dpkg-deb -I "$deb")
grep -q "Package: tolvek" <<<"$info"
if grep -q "^ Depends:" <<<"$info"; then
  echo "the statically linked package should depend on nothing"; echo "$info"; exit 1
fi
dpkg-deb -x "$deb" "$work/root"
check "$work/root/usr"
echo "installed and packaged: $(basename "$deb")"
