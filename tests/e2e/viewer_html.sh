#!/usr/bin/env bash
# The sample board's --html page in a real browser: Debian's chromium,
# headless, takes a screenshot and dumps the DOM. The text is there, the
# column titles' yellow cell is yellow on black, the separator is one
# unbroken line, and nothing reaches past the 80th column (so a window 80
# columns wide needs no horizontal scroll). Skipped when chromium is missing.
# Where chromium cannot start its sandbox (as root, or in a container or
# chroot without user namespaces: "No usable sandbox!") it runs as containers
# run it, without the sandbox: the page is this test's own local file.
# usage: viewer_html.sh MUSTERLY_VIEW MUSTERLY MUSTERLY_SAMPLE
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BROWSER=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$BROWSER" ]; then
  echo "SKIPPED: chromium is not installed (.ci/run installs it)"
  exit 77
fi
VIEW=$(realpath "$1")
GENERATOR=$(realpath "$2")
WORK=$(mktemp -d /tmp/musterly-html-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
"$(realpath "$3")" --edge-cases "$WORK/board" >/dev/null
cd "$WORK/board"
"$GENERATOR" >/dev/null
"$VIEW" --html > "$WORK/page.html"

flags=(--headless --disable-gpu --no-first-run --disable-background-networking --disable-component-update
       --disable-sync --hide-scrollbars)
if [ "$(id -u)" = 0 ]; then
  flags+=(--no-sandbox)
elif ! timeout 60 "$BROWSER" "${flags[@]}" "--user-data-dir=$WORK/profile-probe" --dump-dom about:blank \
       >/dev/null 2>"$WORK/probe.log"; then
  grep -q "No usable sandbox" "$WORK/probe.log" || fail "chromium does not start: $(tail -3 "$WORK/probe.log")"
  echo "chromium has no usable sandbox here: run without it"
  flags+=(--no-sandbox)
fi
browse() {
  local profile=$1
  shift
  timeout 60 "$BROWSER" "${flags[@]}" "--user-data-dir=$WORK/profile-$profile" "$@" "file://$WORK/page.html" 2>>"$WORK/browser.log"
}
browse dom --dump-dom > "$WORK/dom.html" || fail "chromium --dump-dom failed: $(tail -3 "$WORK/browser.log")"
grep -qF 'Complete Listing of Users on </span><span class="f15">The Sample Board' "$WORK/dom.html" || fail "the heading is not in the page"
grep -qF '<title>The Sample Board</title>' "$WORK/dom.html" || fail "the title is not the board's name"
! grep -qi '<script\|<link\|<img\|src=' "$WORK/dom.html" || fail "the page loads or runs something"
browse shot --window-size=800,800 "--screenshot=$WORK/shot.png" >/dev/null || fail "chromium --screenshot failed: $(tail -3 "$WORK/browser.log")"
png() { perl "$HERE/png.pl" "$WORK/shot.png" "$@"; }

# Rows are 16 pixels from y 8 (the block's padding); row 1 is empty, row 4 holds
# the column titles, "User Name" in yellow, row 5 the separator in light blue.
{ read -r empty; read -r yellow; read -r black; read -r left right; read -r gaps; read -r rightmost; } < <(
  png count 0 8 799 23 000000 , count 8 56 80 71 ffff55 , count 8 56 80 71 000000 , span 72 87 5555ff , \
      gaps 72 87 5555ff , right)
[ "$empty" = $((800 * 16)) ] || fail "row 1 is not an empty black row"
[ "$yellow" -gt 40 ] && [ "$black" -gt $((yellow * 2)) ] || fail "User Name is not yellow on black ($yellow yellow, $black black)"
[ "$left" -le 10 ] || fail "the separator starts at x $left"
width=$(( (right - left + 1) * 80 / 79 ))
[ "$width" -gt 600 ] || fail "the separator is $((right - left + 1)) pixels long"
[ "$gaps" = 0 ] || fail "the separator line is broken in $gaps pixel columns"
[ "$rightmost" -lt $((left + width + 2)) ] || fail "the page reaches x $rightmost, past 80 columns ($((left + width)))"
echo "html page in chromium: ok (80 columns = $width pixels, rightmost pixel $rightmost)"
