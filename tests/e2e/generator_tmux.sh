#!/usr/bin/env bash
# musterly on a real terminal: the banner in its colours, the last record
# number in white, the terminal cursor where the program left it, exit code 0.
# usage: generator_tmux.sh MUSTERLY MUSTERLY_SAMPLE
source "$(dirname "$0")/lib.sh"
MUSTERLY=$(realpath "$1") SAMPLE=$(realpath "$2")
"$SAMPLE" "$WORK/board" 1500 >/dev/null

start "cd '$WORK/board' && '$MUSTERLY'; echo \$? > '$WORK/rc'; sleep 60"
wait_line "$WORK/rc"
sleep 0.2
capture "$WORK/screen"
expect_eq "$(cat "$WORK/rc")" 0 "exit code"

# PC colour 9 (light blue) is ANSI 94, 15 (white) is 97.
expect_eq "$(cells "$WORK/screen" 1 1 34)" $'MUSTERLY v'"$VERSION"$' / Released 08/02/96\t94\t40' "banner line 1"
expect_eq "$(cells "$WORK/screen" 2 1 34)" $'User List Creator for Telegard 3.0\t94\t40' "banner line 2"
expect_eq "$(cells "$WORK/screen" 4 1 23)" $'Working on record #\t94\t40\n1499\t97\t40' "progress line"
expect_eq "$(tmx display-message -t main -p '#{cursor_x},#{cursor_y}')" "0,4" "cursor after exit"
[ -s "$WORK/board/TEXT/MUSTERLY.MSG" ] || fail "no list file written"
echo "generator on a terminal: ok"
