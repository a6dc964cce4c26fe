#!/usr/bin/env bash
# The Windows musterly-config and musterly-view on Wine's console in a real
# terminal (tmux, 80x25: `wine PROGRAM.exe` in the terminal, Wine's console
# host drawing into it), each beside the Linux build's on the same keys:
#   - the editor's first start in an empty folder, then G 12 Enter and Q:
#     exit code 0 and the same MUSTERLY.CFG as the Linux build's;
#   - the editor again, Ctrl-C while a path is typed: 255, nothing saved;
#   - musterly on the terminal: exit code 0 and the same list as the Linux
#     build's on the terminal;
#   - the viewer on the sample board's list: PgDn, Home and End, then Ctrl-C
#     ending it with 255;
#   - each leaves the terminal on its normal screen.
# The screens (the editor's first screen and after G 12, the viewer's first
# and last pages) are compared with the Linux build's, text and colours, where
# the console acts on escape sequences (console_probe.exe says so). Wine 8's
# console does not: it keeps them as text in its screen buffer, passes them
# on to the terminal and breaks the lines where its buffer would wrap, so the
# screen in the terminal is not the one drawn. There each page is told by a
# line only it holds, found in what reached the terminal (Wine's own line
# breaks and line erasing taken out).
# Wine's console reads Home and End only as ESC [ H and ESC [ F (xterm's
# normal cursor keys), not as ESC [ 1 ~ and ESC [ 4 ~, which tmux sends:
# they go to the Windows programs as xterm's bytes. It takes no notice of the
# terminal's size changes, so the small-window notice and the resize redraw
# are not driven here.
# usage: windows_tmux.sh NATIVE_BUILD WIN_BUILD
#   WIN_BUILD is the Windows build folder, or any folder with the .exe files
#   (an unpacked package). WINE runs a Windows program (default wine), with
#   WINEDEBUG=-all and WINEPREFIX (default build-win/wine of the source tree).
source "$(dirname "$0")/lib.sh"
NATIVE=$(realpath "$1")
WIN=$(realpath "$2")
WINE=${WINE:-wine}
ROOT=$(realpath "$HERE/../..")
# Wine as the other Windows checks run it, in the prefix of the source tree's
# Windows build (build-win/wine) unless WINEPREFIX names another.
WINEPREFIX=${WINEPREFIX:-$ROOT/build-win/wine}
# shellcheck source=../../.ci/wine-prefix
source "$ROOT/.ci/wine-prefix"
# shellcheck source=../../tools/build-facts
source "$ROOT/tools/build-facts"
CONFIG_EXE=$WIN/musterly-config.exe VIEW_EXE=$WIN/musterly-view.exe MUSTERLY_EXE=$WIN/musterly.exe
for exe in "$CONFIG_EXE" "$VIEW_EXE" "$MUSTERLY_EXE"; do
  [ -f "$exe" ] || { echo "no $exe" >&2; exit 2; }
done
SCREENS=yes
if [ "$WINE" = wine ]; then
  make_wine_prefix || exit 2
  # One Wine server for every run, ended with the test.
  wineserver -w
  wineserver -p
  trap 'cleanup; wineserver -k 2>/dev/null || true' EXIT
  x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -Wall -Wextra -Wpedantic -static "$HERE/console_probe.cpp" \
    -o "$WORK/console_probe.exe"
  run_probe() { start "wine '$WORK/console_probe.exe'; echo \$? > '$WORK/probe'; sleep 60"; }
  run_probe
  wait_file "$WORK/probe"
  tmx kill-server
  if [ "$(cat "$WORK/probe")" != 0 ]; then
    SCREENS=no
    echo "screens not compared: this console keeps escape sequences as text ($(wine --version))"
  fi
fi

# Runs a command line in FOLDER, what reaches the terminal kept in
# $WORK/SIDE.tty; its exit code goes into $WORK/rc.
run() {
  rm -f "$WORK/rc"
  start "sleep 0.3; cd '$2' && $3; echo \$? > '$WORK/rc'; sleep 60"
  tmx pipe-pane -t main -o "cat > '$WORK/$1.tty'"
}
finish() {
  wait_line "$WORK/rc"
  expect_eq "$(cat "$WORK/rc")" "$1" "$2: exit code"
  for _ in $(seq 50); do [ "$(tmx display-message -t main -p '#{alternate_on}')" = 0 ] && break; sleep 0.1; done
  expect_eq "$(tmx display-message -t main -p '#{alternate_on}')" 0 "$2: the normal screen"
  tmx kill-server
}
# Waits until the program is on the alternate screen.
wait_drawn() {
  for _ in $(seq 200); do [ "$(tmx display-message -t main -p '#{alternate_on}')" = 1 ] && return 0; sleep 0.1; done
  fail "timed out waiting for the alternate screen"
}
# Waits until the screen shows TEXT; without screens, until what reached the
# terminal holds it (Wine's line breaks and erasing out, blanks optional).
wait_shown() {
  local side=$1 text=$2
  if [ "$SCREENS" = yes ] || [ "$side" = linux ]; then wait_text "$text"; return; fi
  for _ in $(seq 200); do
    TEXT=$text perl -0777 -ne 's/\r\r\n|\e\[K//g; my $t = quotemeta $ENV{TEXT}; $t =~ s/\\ /\\s*/g; exit(!/$t/)' \
      "$WORK/$side.tty" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "timed out waiting for '$text' in what reached the terminal"
}

# Waits until what reached the terminal holds TEXT COUNT times.
wait_count() {
  local side=$1 text=$2 count=$3
  for _ in $(seq 200); do
    TEXT=$text COUNT=$count perl -0777 -ne 's/\r\r\n|\e\[K//g; my $t = quotemeta $ENV{TEXT}; $t =~ s/\\ /\\s*/g;
      my $n = () = /$t/g; exit($n < $ENV{COUNT})' "$WORK/$side.tty" && return 0
    sleep 0.1
  done
  fail "timed out waiting for '$text' to be shown $count times"
}
# Waits until what reached the terminal has not grown for half a second.
wait_settled() {
  local size=-1 now
  for _ in $(seq 100); do
    now=$(stat -c %s "$WORK/$1.tty")
    [ "$now" = "$size" ] && return 0
    size=$now
    sleep 0.5
  done
  fail "the terminal never settled"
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
  [ "$SCREENS" = yes ] || return 0
  [ "$(screen "$WORK/linux-$1")" == "$(screen "$WORK/windows-$1")" ] || {
    echo "--- $2: the Linux build's screen against the Windows build's:" >&2
    diff <(screen "$WORK/linux-$1") <(screen "$WORK/windows-$1") >&2 || true
    fail "$2: the screens differ"
  }
}

# The editor: first start, a colour changed, Q.
editor() {
  local side=$1 command=$2
  mkdir "$WORK/$side"
  run "$side" "$WORK/$side" "$command"
  wait_drawn
  wait_shown "$side" "Command (A-Q):"
  capture "$WORK/$side-first"
  tmx send-keys -t main g
  wait_shown "$side" "Enter new user name color:"
  tmx send-keys -t main -l 12
  tmx send-keys -t main Enter
  # Only the value is drawn anew: without screens, the editor is given time
  # to draw it (what reaches the terminal stops growing); the saved file
  # tells whether the entry was taken.
  if [ "$SCREENS" = yes ] || [ "$side" = linux ]; then
    wait_text "User Name Color    : 12"
  else
    wait_settled "$side"
  fi
  capture "$WORK/$side-changed"
  tmx send-keys -t main q
  finish 0 "$side editor after Q"
}
editor linux "'$(program_path "$NATIVE" musterly-config)'"
editor windows "$WINE '$CONFIG_EXE'"
same_screen first "the editor's first screen"
same_screen changed "the editor after G 12"
cmp "$WORK/linux/MUSTERLY.CFG" "$WORK/windows/MUSTERLY.CFG" || fail "MUSTERLY.CFG differs from the Linux build's after the same keys"
expect_eq "$(od -An -tx1 -j50 -N3 "$WORK/windows/MUSTERLY.CFG" | tr -d ' \n')" 023132 "the saved user name colour"

# Ctrl-C in the editor while a path is typed: nothing saved.
cp "$WORK/windows/MUSTERLY.CFG" "$WORK/saved.cfg"
run windows-interrupt "$WORK/windows" "$WINE '$CONFIG_EXE'"
wait_drawn
wait_shown windows-interrupt "Command (A-Q):"
tmx send-keys -t main a
wait_shown windows-interrupt "Enter new CONFIG.TG path:"
tmx send-keys -t main -l 'xyz'
tmx send-keys -t main C-c
finish 255 "windows editor after Ctrl-C"
cmp -s "$WORK/saved.cfg" "$WORK/windows/MUSTERLY.CFG" || fail "Ctrl-C in the editor changed MUSTERLY.CFG"

# musterly on the terminal (its banner and progress drawn on the console):
# the same list as the Linux build's there.
"$(program_path "$NATIVE" musterly-sample)" "$WORK/board" > /dev/null
for side in linux windows; do
  command="'$(program_path "$NATIVE" musterly)'"
  [ "$side" = linux ] || command="$WINE '$MUSTERLY_EXE'"
  run "$side-musterly" "$WORK/board" "$command"
  wait_line "$WORK/rc"
  expect_eq "$(cat "$WORK/rc")" 0 "$side musterly on the terminal: exit code"
  tmx kill-server
  mv "$WORK/board/TEXT/MUSTERLY.MSG" "$WORK/$side.msg"
done
cmp "$WORK/linux.msg" "$WORK/windows.msg" || fail "musterly.exe on the terminal wrote another list than the Linux build's"

# The viewer: the sample board's list paged to its end and back, Ctrl-C.
(cd "$WORK/board" && "$(program_path "$NATIVE" musterly)" > /dev/null)
viewer() {
  local side=$1 command=$2 home=(Home) end=(End)
  # Wine's console takes xterm's Home and End.
  [ "$side" = linux ] || home=(-H 1b 5b 48) end=(-H 1b 5b 46)
  run "$side" "$WORK/board" "$command"
  wait_drawn
  if [ "$SCREENS" = yes ] || [ "$side" = linux ]; then
    wait_text "Lines 1-24 of 48 "
    capture "$WORK/$side-page1"
    tmx send-keys -t main NPage
    wait_text "Lines 25-48 of 48 "
    tmx send-keys -t main "${home[@]}"
    wait_text "Lines 1-24 of 48 "
    tmx send-keys -t main "${end[@]}"
    wait_text "Lines 25-48 of 48 "
    capture "$WORK/$side-end"
  else
    # Without screens each page is told by a line only it holds, counted in
    # what reached the terminal: the first caller on the first page, the
    # total on the last.
    wait_count "$side" "Night Owl" 1
    tmx send-keys -t main NPage
    wait_count "$side" "Total of" 1
    tmx send-keys -t main "${home[@]}"
    wait_count "$side" "Night Owl" 2
    tmx send-keys -t main "${end[@]}"
    wait_count "$side" "Total of" 2
  fi
  tmx send-keys -t main C-c
  finish 255 "$side viewer after Ctrl-C"
}
viewer linux "'$(program_path "$NATIVE" musterly-view)'"
viewer windows "$WINE '$VIEW_EXE'"
same_screen page1 "the viewer's first page"
same_screen end "the viewer's last page"
if [ "$SCREENS" = yes ]; then
  echo "Windows editor and viewer on Wine's console: ok"
else
  echo "Windows editor and viewer on Wine's console: ok (keys, the saved settings, the pages by their lines, exit codes; screens not compared)"
fi
