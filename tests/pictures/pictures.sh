#!/usr/bin/env bash
# tools/make-pictures makes both pictures of one 80x25 screen each: the list
# with its yellow user names on black, and the editor with its title in blue
# on its first row and the preview's last line at the bottom.
# usage: pictures.sh BUILD SOURCE
set -euo pipefail
BUILD=$1 SOURCE=$2
# tools/make-pictures starts the build's programs by themselves, which a
# cross build's are not (the pictures are made on the build machine).
if [ -n "${MUSTERLY_EMULATOR:-}" ]; then
  echo "SKIPPED: under $MUSTERLY_EMULATOR tools/make-pictures cannot start the programs"
  exit 77
fi
for tool in tmux perl; do
  command -v $tool >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done
command -v chromium >/dev/null || command -v chromium-browser >/dev/null ||
  { echo "SKIPPED: chromium is not installed (.ci/run installs it)"; exit 77; }
WORK=$(mktemp -d /tmp/musterly-pictures-test-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
bash "$SOURCE/tools/make-pictures" "$BUILD" "$WORK" >/dev/null
png() { perl "$SOURCE/tests/e2e/png.pl" "$@"; }
for picture in list editor; do
  [ "$(png "$WORK/$picture.png" size)" = "787 408" ] || fail "$picture.png is $(png "$WORK/$picture.png" size)"
done
# Rows are 16 pixels from y 8: the list's row 6 is its first user, the
# editor's row 1 its title and row 25 the preview's credit line.
{ read -r names; read -r black; } < <(png "$WORK/list.png" count 8 88 300 103 ffff55 , count 8 88 300 103 000000)
[ "$names" -gt 100 ] && [ "$black" -gt "$names" ] || fail "the list's first user is not yellow on black ($names, $black)"
{ read -r title; read -r credit; } < <(png "$WORK/editor.png" count 8 8 300 23 5555ff , count 8 392 700 407 aaaaaa)
[ "$title" -gt 100 ] && [ "$credit" -gt 100 ] || fail "the editor's screen is not all there ($title, $credit)"
echo "pictures: ok"
