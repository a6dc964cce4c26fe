#!/usr/bin/env bash
# musterly-view on a real terminal: the sample board's list (first page, a line
# of 85 visible columns wrapping, paging to the end), the --ansi output shown by
# cat giving the same cells (for every byte too), --ansi --cp437 refused on a
# terminal, a list with the clear-screen line, the small-terminal notice, q
# and Ctrl-C, lists of bad input paged to the end, and a list cut short,
# emptied, replaced and made a folder while shown.
# usage: viewer_tmux.sh MUSTERLY_VIEW MUSTERLY MUSTERLY_SAMPLE
source "$(dirname "$0")/lib.sh"
VIEW=$(realpath "$1")
GENERATOR=$(realpath "$2")
"$(realpath "$3")" --edge-cases "$WORK/board" >/dev/null
(cd "$WORK/board" && "$GENERATOR" >/dev/null)
run() { rm -f "$WORK/rc"; start "cd '$WORK/board' && $1; echo \$? > '$WORK/rc'; sleep 60"; }
finish() { wait_line "$WORK/rc"; expect_eq "$(cat "$WORK/rc")" "$1" "exit code"; }

# Cells of a row with the terminal's own colours read as light grey on black,
# runs of equal colours joined.
row() {
  cells "$1" "$2" 1 80 | sed 's/\t39\t/\t37\t/; s/\t49$/\t40/' |
    awk -F'\t' 'NR > 1 && $2 == f && $3 == b { t = t $1; next }
                NR > 1 { print t "\t" f "\t" b } { t = $1; f = $2; b = $3 } END { print t "\t" f "\t" b }'
}
pad() { printf '%-*s' "$1" "$2"; }

# The first page of the sample board's list, found through MUSTERLY.CFG.
run "'$VIEW'"
wait_text "Lines 1-24 of 47 "
capture "$WORK/page1"
expect_eq "$(row "$WORK/page1" 1)" "$(pad 80 '')"$'\t37\t40' "row 1: the empty first line"
expect_eq "$(row "$WORK/page1" 2)" $'Complete Listing of Users on \t94\t40\nThe Sample Board\t97\t40\n'"$(pad 35 '')"$'\t37\t40' "row 2: heading"
expect_eq "$(row "$WORK/page1" 5 | cut -f2,3)" $'94\t40\n37\t40' "row 5: separator colour"
expect_eq "$(cells "$WORK/page1" 5 1 79 | cut -f1)" "$(printf '─%.0s' {1..79})" "row 5: separator glyphs"
expect_eq "$(row "$WORK/page1" 20)" "$(pad 37 'Maximilian Alexander Worthington III')"$'\t93\t40\nA location longer than the column, by far\t95\t40\nM\t36\t40\n \t37\t40' "row 20: a line of 85 columns"
expect_eq "$(row "$WORK/page1" 21)" $'    \t36\t40\n01/01/10\t92\t40\n'"$(pad 68 '')"$'\t37\t40' "row 21: its last 5 columns wrapped"
expect_eq "$(cells "$WORK/page1" 25 1 30)" $'MUSTERLY.MSG \t97\t40\n Lines 1-24 of 47\t37\t40' "status line: name and lines"
expect_eq "$(cells "$WORK/page1" 25 46 10)" $'Space\t94\t40\n/\t37\t40\nPgDn\t94\t40' "status line: keys"
expect_eq "$(tmx display-message -t main -p '#{alternate_on}')" 1 "alternate screen"

# Paging to the end: the last page ends with the tail of the list.
tmx send-keys -t main Space
wait_text "Lines 24-47 of 47 "
capture "$WORK/page2"
expect_eq "$(row "$WORK/page2" 23)" $'Total of \t31\t40\n33\t91\t40\n users listed.\t31\t40\n'"$(pad 55 '')"$'\t37\t40' "total line"
expect_eq "$(cells "$WORK/page2" 24 1 25)" $'Created by MUSTERLY v'"$VERSION"$'\t37\t40' "credit line"
tmx send-keys -t main Home
wait_text "Lines 1-24 of 47 "
tmx send-keys -t main Down
wait_text "Lines 2-25 of 47 "
tmx send-keys -t main q
finish 0
expect_eq "$(tmx display-message -t main -p '#{alternate_on},#{cursor_flag}')" "0,1" "normal screen after q"
tmx kill-server

# --ansi shown by cat: the same cells as the viewer's first page.
run "'$VIEW' --ansi | head -n 24"
finish 0
capture "$WORK/ansi"
for r in $(seq 24); do
  expect_eq "$(row "$WORK/ansi" "$r")" "$(row "$WORK/page1" "$r")" "--ansi row $r"
done
tmx kill-server

# Every byte but the four the caller's screen acts on (and the bar, which
# starts a colour code) shows the same glyph in the pager as in --ansi.
perl -e 'print map { chr } grep { !/^(7|8|10|13|124)$/ } 0 .. 255; print "\r\n"' > "$WORK/bytes.msg"
run "'$VIEW' '$WORK/bytes.msg'"
wait_text "Lines 1-4 of 4 "
capture "$WORK/bytes-pager"
tmx send-keys -t main q
finish 0
tmx kill-server
run "'$VIEW' --ansi '$WORK/bytes.msg'"
finish 0
capture "$WORK/bytes-ansi"
for r in 1 2 3 4; do
  expect_eq "$(row "$WORK/bytes-ansi" "$r")" "$(row "$WORK/bytes-pager" "$r")" "every byte, row $r"
done
tmx kill-server

# --ansi --cp437 onto a terminal is refused: its bytes 0x80 to 0xFF would act on it.
run "'$VIEW' --ansi --cp437 '$WORK/bytes.msg'"
finish 2
expect_eq "$(tmx capture-pane -t main -p -J | grep -v '^$')" \
  "musterly-view: --cp437 writes code page 437 bytes, which a terminal would act on; redirect it into a file (> LIST.ANS), or leave --cp437 out to see the list here" \
  "--cp437 on a terminal"
tmx kill-server

# A list with the clear-screen line: a cleared screen, then the text.
printf '~SC\r\n|14Hello|07 there\r\n' > "$WORK/CLS.MSG"
run "'$VIEW' '$WORK/CLS.MSG'"
wait_text "Lines 1-2 of 2 "
capture "$WORK/cls"
expect_eq "$(row "$WORK/cls" 1)" "$(pad 80 '')"$'\t37\t40' "clear-screen line"
expect_eq "$(row "$WORK/cls" 2)" $'Hello\t93\t40\n'"$(pad 75 ' there')"$'\t37\t40' "text after the clear"

# Too small a terminal: the notice, then the page again.
tmx resize-window -t main -x 60 -y 20
wait_text "MUSTERLY View needs 80 columns."
tmx resize-window -t main -x 80 -y 25
wait_text "Lines 1-2 of 2 "
tmx send-keys -t main C-c
finish 255
expect_eq "$(tmx display-message -t main -p '#{alternate_on},#{cursor_flag}')" "0,1" "normal screen after Ctrl-C"
tmx kill-server

# Bad input: each list is shown at once and paged to its end.
: > "$WORK/empty"
head -c 10485760 /dev/urandom > "$WORK/random"
head -c 200000 /dev/zero | tr '\0' 'A' > "$WORK/nolineend"
seq -f 'line %g|14 yellow|07' 100000 | sed 's/$/\r/' > "$WORK/lines"
for list in empty:0 random: nolineend:2500 lines:100000; do
  name=${list%%:*} rows=${list#*:}
  run "'$VIEW' '$WORK/$name'"
  wait_text "$name "
  tmx send-keys -t main End
  if [ -n "$rows" ]; then
    first=$((rows > 24 ? rows - 23 : 0)) last=$rows
    wait_text "Lines $first-$last of $rows "
  else
    for _ in $(seq 100); do tmx capture-pane -t main -p | grep -qE 'Lines [0-9]+-([0-9]+) of \1 ' && break; sleep 0.1; done
    tmx capture-pane -t main -p | grep -qE 'Lines [0-9]+-([0-9]+) of \1 ' || fail "$name: End did not reach the last line"
  fi
  tmx send-keys -t main PageUp
  tmx send-keys -t main q
  finish 0
  tmx kill-server
done
# A list cut short, emptied and replaced while it is shown is shown as it now
# is at the next key; a folder in its place ends the viewer with its line,
# the terminal restored.
line_times() { perl -e 'print "|14a line of the list|07 and some more of it\r\n" x $ARGV[0]' "$1"; }
line_length=$(line_times 1 | wc -c)
line_times 100000 > "$WORK/changing"
run "'$VIEW' '$WORK/changing'"
wait_text "Lines 1-24 of 100000 "
tmx send-keys -t main PageDown
wait_text "Lines 25-48 of 100000 "
tmx send-keys -t main End
wait_text "Lines 99977-100000 of 100000 "
truncate -s $((30 * line_length)) "$WORK/changing"
tmx send-keys -t main End
wait_text "Lines 7-30 of 30 "
[ ! -e "$WORK/rc" ] || fail "the viewer ended after the list was cut short"
: > "$WORK/changing"
tmx send-keys -t main Up
wait_text "Lines 0-0 of 0 "
printf '|12fresh\r\n' > "$WORK/new" && mv "$WORK/new" "$WORK/changing"
tmx send-keys -t main Home
wait_text "Lines 1-1 of 1 "
capture "$WORK/fresh"
expect_eq "$(cells "$WORK/fresh" 1 1 5)" $'fresh\t91\t40' "the new file's line"
rm "$WORK/changing" && mkdir "$WORK/changing"
tmx send-keys -t main Down
finish 2
expect_eq "$(tmx display-message -t main -p '#{alternate_on},#{cursor_flag}')" "0,1" "normal screen after the exit-2 line"
tmx capture-pane -t main -p -J | grep -qxF "musterly-view: changing: $WORK/changing -> $WORK/changing: a folder is in the file's place; name the list file itself" ||
  fail "no exit-2 line on the screen"
tmx kill-server

# A list of 200 MB cut short while it is being indexed between keys: the
# read that finds it cut short is given up, and the list is shown as it now
# is (at once when the indexing found it, else at the next key).
if [ "${MUSTERLY_EMULATOR:-}" = qemu-s390x ]; then
  # The read of a page cut away is a SIGBUS, whose address that emulator gives
  # with its two 32-bit halves swapped.
  echo "skipped under qemu-s390x: a list cut short while it is indexed (SIGBUS comes with a wrong address there)"
else
  line_times 4200000 > "$WORK/indexed"
  run "'$VIEW' '$WORK/indexed'"
  wait_text "Lines 1-24 of "
  truncate -s $((30 * line_length)) "$WORK/indexed"
  sleep 0.5
  tmx send-keys -t main End
  wait_text "Lines 7-30 of 30 "
  tmx send-keys -t main q
  finish 0
  tmx kill-server
  rm -f "$WORK/indexed"
fi

echo "viewer on a terminal: ok"
