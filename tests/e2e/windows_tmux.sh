#!/usr/bin/env bash
# The Windows musterly-config and musterly-view on Wine's console in a real
# terminal (tmux, 80x25: `wine PROGRAM.exe` in the terminal, Wine's console
# host drawing into it), each beside the Linux build's on the same keys:
#   - the editor's first start in an empty folder: the same screen, text and
#     colours; G 12 Enter: the same screen again; Q: exit code 0 and the same
#     MUSTERLY.CFG;
#   - the viewer on the sample board's list: the same first page, PgDn and
#     End to the same last page, Home back, Ctrl-C ending it with 255.
# Wine's console reads Home and End only as ESC [ H and ESC [ F (xterm's
# normal cursor keys), not as ESC [ 1 ~ and ESC [ 4 ~, which tmux sends:
# they go to the Windows viewer as xterm's bytes. Wine's console takes no notice of the terminal's size changes, so the
# small-window notice and the resize redraw are not driven here.
# usage: windows_tmux.sh NATIVE_BUILD WIN_BUILD
#   WIN_BUILD is the Windows build folder or a folder with the four .exe files
#   (an unpacked package). WINE runs a Windows program (default wine), with
#   WINEDEBUG=-all and WINEPREFIX (default build-win/wineprefix of the source tree).
source "$(dirname "$0")/lib.sh"
NATIVE=$(realpath "$1")
WIN=$(realpath "$2")
WINE=${WINE:-wine}
export WINEDEBUG=-all WINEPREFIX=${WINEPREFIX:-$(realpath "$HERE/../..")/build-win/wineprefix}
if [ -f "$WIN/musterly-config.exe" ]; then
  CONFIG_EXE=$WIN/musterly-config.exe VIEW_EXE=$WIN/musterly-view.exe
else
  CONFIG_EXE=$WIN/src/editor/musterly-config.exe VIEW_EXE=$WIN/src/viewer/musterly-view.exe
fi
[ -f "$CONFIG_EXE" ] && [ -f "$VIEW_EXE" ] || { echo "no musterly-config.exe or musterly-view.exe in $WIN" >&2; exit 2; }
if [ "$WINE" = wine ]; then
  [ -f "$WINEPREFIX/system.reg" ] || { echo "no Wine prefix in $WINEPREFIX (wineboot -i makes one)" >&2; exit 2; }
  # One Wine server for every run, ended with the test.
  wineserver -p
  trap 'cleanup; wineserver -k 2>/dev/null || true' EXIT
fi

# Runs a command line in FOLDER; its exit code goes into $WORK/rc.
run() { rm -f "$WORK/rc"; start "cd '$1' && $2; echo \$? > '$WORK/rc'; sleep 60"; }
finish() {
  wait_file "$WORK/rc"
  expect_eq "$(cat "$WORK/rc")" "$1" "$2: exit code"
  tmx kill-server
}

# A screen's 25 rows as runs of text and colour, one per line ("ROW TEXT FG
# BG"); the terminal's own colours read as light grey on black, and the
# 256-colour numbers 0 to 15 as the 16 colours they are.
screen() {
  local r
  for r in $(seq 25); do
    cells "$1" "$r" 1 80 | sed "s/^/$r /"
  done | perl -F'\t' -lane '
    sub colour { my ($c, $base, $bright, $default) = @_;
      return $default if $c == $base + 9;
      return $c unless $c =~ /^256:(\d+)$/ && $1 < 16;
      return $1 < 8 ? $base + $1 : $bright + $1 - 8; }
    my ($f, $b) = (colour($F[1], 30, 90, 37), colour($F[2], 40, 100, 40));
    my ($row) = $F[0] =~ /^(\d+) /;
    if (defined $r && $row == $r && $f eq $lf && $b eq $lb) { $t .= substr($F[0], length($row) + 1); next }
    print "$r $t\t$lf\t$lb" if defined $r;
    ($r, $t, $lf, $lb) = ($row, substr($F[0], length($row) + 1), $f, $b);
    END { print "$r $t\t$lf\t$lb" }'
}
same_screen() {
  [ "$(screen "$1")" == "$(screen "$2")" ] || {
    echo "--- $3: the Linux build's screen against the Windows build's:" >&2
    diff <(screen "$1") <(screen "$2") >&2 || true
    fail "$3: the screens differ"
  }
}

# The editor: first start, a colour changed, Q.
editor() {
  local side=$1 command=$2
  mkdir "$WORK/$side"
  run "$WORK/$side" "$command"
  wait_text "Command (A-Q):"
  capture "$WORK/$side-first"
  tmx send-keys -t main g
  wait_text "Enter new user name color:"
  tmx send-keys -t main -l 12
  tmx send-keys -t main Enter
  wait_text "User Name Color    : 12"
  capture "$WORK/$side-changed"
  tmx send-keys -t main q
  finish 0 "$side editor after Q"
}
editor linux "'$NATIVE/src/editor/musterly-config'"
editor windows "$WINE '$CONFIG_EXE'"
same_screen "$WORK/linux-first" "$WORK/windows-first" "the editor's first screen"
expect_eq "$(cells "$WORK/windows-first" 1 1 32)" $'MUSTERLY Config v1.02 / 08/02/96\t94\t40' "the editor's title"
same_screen "$WORK/linux-changed" "$WORK/windows-changed" "the editor after G 12"
cmp "$WORK/linux/MUSTERLY.CFG" "$WORK/windows/MUSTERLY.CFG" || fail "MUSTERLY.CFG differs from the Linux build's after the same keys"
expect_eq "$(od -An -tx1 -j50 -N3 "$WORK/windows/MUSTERLY.CFG" | tr -d ' \n')" 023132 "the saved user name colour"

# The viewer: the sample board's list paged to its end and back, Ctrl-C.
"$NATIVE/tools/musterly-sample" "$WORK/board" > /dev/null
(cd "$WORK/board" && "$NATIVE/src/generator/musterly" > /dev/null)
viewer() {
  local side=$1 command=$2
  run "$WORK/board" "$command"
  wait_text "Lines 1-24 of 48 "
  capture "$WORK/$side-page1"
  tmx send-keys -t main NPage
  wait_text "Lines 25-48 of 48 "
  if [ "$side" = windows ]; then tmx send-keys -t main -H 1b 5b 48; else tmx send-keys -t main Home; fi
  wait_text "Lines 1-24 of 48 "
  if [ "$side" = windows ]; then tmx send-keys -t main -H 1b 5b 46; else tmx send-keys -t main End; fi
  wait_text "Lines 25-48 of 48 "
  capture "$WORK/$side-end"
  tmx send-keys -t main C-c
  finish 255 "$side viewer after Ctrl-C"
}
viewer linux "'$NATIVE/src/viewer/musterly-view'"
viewer windows "$WINE '$VIEW_EXE'"
same_screen "$WORK/linux-page1" "$WORK/windows-page1" "the viewer's first page"
same_screen "$WORK/linux-end" "$WORK/windows-end" "the viewer's last page"
echo "Windows editor and viewer on Wine's console: ok"
