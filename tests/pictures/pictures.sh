#!/usr/bin/env bash
# tools/make-pictures makes the three pictures, each a whole 80x25 text-mode
# screen of 9x16 cells: the list's first page with its yellow user names, its
# heading's letters whole down to their descenders, its separator one
# unbroken line and the pager's status line at the bottom; its last page with
# the total; and the editor with its title in blue on its first row and the
# preview's last line at the bottom. Skipped without tmux, perl or the
# console font.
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
[ -r /usr/share/consolefonts/Uni2-VGA16.psf.gz ] ||
  { echo "SKIPPED: the console font is not installed (console-setup-linux; .ci/run installs it)"; exit 77; }
WORK=$(mktemp -d /tmp/musterly-pictures-test-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
bash "$SOURCE/tools/make-pictures" "$BUILD" "$WORK" >/dev/null
png() { perl "$SOURCE/tests/e2e/png.pl" "$@"; }
for picture in list list-end editor; do
  [ "$(png "$WORK/$picture.png" size)" = "720 400" ] || fail "$picture.png is $(png "$WORK/$picture.png" size)"
done
# Row N of the screen is pixel rows 16(N-1) to 16N-1. The list: row 2 its
# heading in light blue (p and g reach into the row's last four pixel rows),
# row 5 the separator, row 6 the first user, row 25 the pager's status line
# with the list's name in white.
{ read -r descenders; read -r gaps; read -r names; read -r black; read -r status; } < <(
  png "$WORK/list.png" count 0 28 300 31 5555ff , gaps 64 79 5555ff , count 0 80 300 95 ffff55 , \
      count 0 80 300 95 000000 , count 0 384 120 399 ffffff)
[ "$descenders" -gt 10 ] || fail "the heading's descenders are cut off ($descenders pixels)"
[ "$gaps" = 0 ] || fail "the separator is broken in $gaps pixel columns"
[ "$names" -gt 100 ] && [ "$black" -gt "$names" ] || fail "the list's first user is not yellow on black ($names, $black)"
[ "$status" -gt 50 ] || fail "the list has no status line ($status)"
# The last page: the total in red somewhere in its last rows, the status line still there.
{ read -r total; read -r status; } < <(png "$WORK/list-end.png" count 0 288 300 383 aa0000 , count 0 384 120 399 ffffff)
[ "$total" -gt 50 ] && [ "$status" -gt 50 ] || fail "the last page shows no total or no status line ($total, $status)"
{ read -r title; read -r credit; } < <(png "$WORK/editor.png" count 0 0 300 15 5555ff , count 0 384 700 399 aaaaaa)
[ "$title" -gt 100 ] && [ "$credit" -gt 100 ] || fail "the editor's screen is not all there ($title, $credit)"
echo "pictures: ok"
