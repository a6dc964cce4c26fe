#!/usr/bin/env bash
# The editor and the viewer on the terminals sysops use, each screen compared
# cell by cell: 80x24 (the editor's notice with every key thrown away and
# Ctrl-C still ending it; the viewer paging with 23 rows) and big windows
# (more rows, a resize followed); escape sequences split by a slow link (read
# as their key within the wait, their rest never a command after it, a lone
# Escape acting alone); no alternate screen (the shell's next line below the
# last screen); a paste into a field (its line end and what follows stay in
# the field); and an 8-bit terminal (Latin-1 through a converting pipe, and
# plain ASCII), where no byte from 0x80 to 0x9F ever arrives.
# usage: terminals_tmux.sh MUSTERLY_CONFIG MUSTERLY_VIEW MUSTERLY MUSTERLY_SAMPLE
source "$(dirname "$0")/lib.sh"
EDITOR=$(realpath "$1")
VIEW=$(realpath "$2")
GENERATOR=$(realpath "$3")
"$(realpath "$4")" --edge-cases "$WORK/board" >/dev/null
(cd "$WORK/board" && "$GENERATOR" >/dev/null)
mkdir "$WORK/cfg"
cp "$WORK/board/MUSTERLY.CFG" "$WORK/cfg/"
cp "$WORK/cfg/MUSTERLY.CFG" "$WORK/before.cfg"

# Starts a command line on a terminal of COLUMNS x ROWS, with the tmux
# settings of CONF (default none): run_at COLUMNS ROWS FOLDER COMMAND [CONF].
run_at() {
  rm -f "$WORK/rc"
  SERVER=$((SERVER + 1))
  printf '%s\n' "cd '$WORK/$3' && echo SHELL-MARKER && $4; echo \$? > '$WORK/rc'; echo AFTER-MARKER; sleep 60" \
    > "$WORK/command.sh"
  tmux -L "$SESSION-$SERVER" -f "${5:-/dev/null}" new-session -d -s main -x "$1" -y "$2" "bash '$WORK/command.sh'"
}
finish() { wait_line "$WORK/rc"; expect_eq "$(cat "$WORK/rc")" "$1" "exit code"; }
running() { [ ! -e "$WORK/rc" ] || fail "the program ended ($2)"; }
# A whole row's cells, runs of equal colours joined.
row() {
  cells "$1" "$2" 1 "$3" | awk -F'\t' 'NR > 1 && $2 == f && $3 == b { t = t $1; next }
    NR > 1 { print t "\t" f "\t" b } { t = $1; f = $2; b = $3 } END { print t "\t" f "\t" b }'
}
pad() { printf '%-*s' "$1" "$2"; }
saved_path() { od -An -c -j1 -N"$(od -An -tu1 -N1 "$WORK/cfg/MUSTERLY.CFG" | tr -d ' ')" "$WORK/cfg/MUSTERLY.CFG" | tr -d ' \n'; }

# 80x24, the editor: the notice alone, and no key changes anything behind it.
run_at 80 24 cfg "'$EDITOR'"
wait_text "MUSTERLY Config needs 80x25."
tmx send-keys -t main g 0 1 Enter q
sleep 1
capture "$WORK/small"
for r in $(seq 24); do
  want="$(pad 80 '')"
  [ "$r" = 12 ] && want="$(pad 80 '   Terminal is 80x24; MUSTERLY Config needs 80x25. Please enlarge the window.')"
  expect_eq "$(row "$WORK/small" "$r" 80)" "$want"$'\t39\t49' "notice row $r"
done
running "keys behind the notice"
cmp -s "$WORK/before.cfg" "$WORK/cfg/MUSTERLY.CFG" || fail "keys behind the notice changed MUSTERLY.CFG"
tmx send-keys -t main C-c
finish 255
cmp -s "$WORK/before.cfg" "$WORK/cfg/MUSTERLY.CFG" || fail "Ctrl-C behind the notice changed MUSTERLY.CFG"
tmx kill-server

# The viewer at 80x25, the reference page.
run_at 80 25 board "'$VIEW'"
wait_text "Lines 1-24 of 47 "
capture "$WORK/page25"
tmx kill-server

# 80x24: rows 1 to 23 are those of 80x25, the status line on row 24; the next
# page starts with the list's row 24.
run_at 80 24 board "'$VIEW'"
wait_text "Lines 1-23 of 47 "
capture "$WORK/page24"
for r in $(seq 23); do expect_eq "$(row "$WORK/page24" "$r" 80)" "$(row "$WORK/page25" "$r" 80)" "80x24 row $r"; done
expect_eq "$(cells "$WORK/page24" 24 1 30)" $'MUSTERLY.MSG \t97\t40\n Lines 1-23 of 47\t37\t40' "80x24 status line"
expect_eq "$(cells "$WORK/page24" 24 46 10)" "$(cells "$WORK/page25" 25 46 10)" "80x24 status keys"
tmx send-keys -t main Space
wait_text "Lines 24-46 of 47 "
capture "$WORK/page24b"
expect_eq "$(row "$WORK/page24b" 1 80)" "$(row "$WORK/page25" 24 80)" "80x24 second page, row 1"
tmx send-keys -t main q
finish 0
tmx kill-server

# 132x43: 42 rows of the list; then the window goes to 80x30 and the page follows.
run_at 132 43 board "'$VIEW'"
wait_text "Lines 1-42 of 47 "
capture "$WORK/page43"
for r in $(seq 24); do expect_eq "$(row "$WORK/page43" "$r" 80)" "$(row "$WORK/page25" "$r" 80)" "132x43 row $r"; done
expect_eq "$(cells "$WORK/page43" 43 1 30)" $'MUSTERLY.MSG \t97\t40\n Lines 1-42 of 47\t37\t40' "132x43 status line"
tmx resize-window -t main -x 80 -y 30
wait_text "Lines 1-29 of 47 "
capture "$WORK/page30"
expect_eq "$(cells "$WORK/page30" 30 1 30)" $'MUSTERLY.MSG \t97\t40\n Lines 1-29 of 47\t37\t40' "80x30 status line"
expect_eq "$(row "$WORK/page30" 29 80)" "$(row "$WORK/page43" 29 80)" "80x30 row 29"
tmx send-keys -t main C-c
finish 255
tmx kill-server

# A slow link: Down split after its Escape by 150 ms is Down; a lone Escape
# leaves the viewer. Under an emulator the program's own delays (its start,
# a loaded machine) outgrow the waits these cases time, so they run natively.
if [ -n "${MUSTERLY_EMULATOR:-}" ]; then
  echo "skipped under $MUSTERLY_EMULATOR: sequences split by measured pauses"
else
run_at 80 25 board "'$VIEW'"
wait_text "Lines 1-24 of 47 "
tmx send-keys -t main -H 1b
sleep 0.15
tmx send-keys -t main -l '[B'
wait_text "Lines 2-25 of 47 "
capture "$WORK/down"
expect_eq "$(row "$WORK/down" 1 80)" "$(row "$WORK/page25" 2 80)" "row 1 after the split Down"
running "a split Down"
tmx send-keys -t main -H 1b
finish 0
tmx kill-server

# In a field: Down split by 150 ms types its scan code's letter as Down
# does; split beyond the wait, the Escape cancels the field and its rest
# "[B" never runs B.
run_at 80 25 cfg "'$EDITOR'"
wait_text "Command (A-Q):"
tmx send-keys -t main a
wait_text "Enter new CONFIG.TG path:"
tmx send-keys -t main -l 'x'
tmx send-keys -t main -H 1b
sleep 0.15
tmx send-keys -t main -l '[B'
tmx send-keys -t main Enter
wait_text "XP\\"
tmx send-keys -t main b
wait_text "Enter new output file:"
tmx send-keys -t main -l 'y'
tmx send-keys -t main -H 1b
sleep 0.6
tmx send-keys -t main -l '[B'
# Until the field's prompt is gone (the Escape acted), then a moment for the rest.
for _ in $(seq 50); do tmx capture-pane -t main -p | grep -qF "Enter new output file:" || break; sleep 0.1; done
sleep 0.5
capture "$WORK/broken"
# The field is gone (the input row blank) and B never ran (no prompt of its own).
expect_eq "$(row "$WORK/broken" 15 80)" "$(pad 80 '')"$'\t39\t49' "input row after the cancelled field"
expect_eq "$(row "$WORK/broken" 13 14)" $'Command (A-Q):\t94\t40' "command row after the cancelled field"
expect_eq "$(cells "$WORK/broken" 4 26 12)" $'MUSTERLY.MSG\t97\t40' "output file unchanged"
running "the rest of a broken sequence"
tmx send-keys -t main q
finish 0
expect_eq "$(saved_path)" 'XP\' "saved path"
cp "$WORK/before.cfg" "$WORK/cfg/MUSTERLY.CFG"
tmx kill-server
fi

# A paste into the path field: the line end and the Q after it go into the
# field; Enter typed after it ends the field.
run_at 80 25 cfg "'$EDITOR'"
wait_text "Command (A-Q):"
tmx send-keys -t main a
wait_text "Enter new CONFIG.TG path:"
tmx set-buffer -b paste $'C:\\BBS\\\nQ'
tmx paste-buffer -p -d -b paste -t main
wait_text "path: C:\\BBS\\Q"
sleep 0.5
running "a paste with a line end"
capture "$WORK/pasted"
expect_eq "$(cells "$WORK/pasted" 15 1 34)" $'Enter new CONFIG.TG path: \t94\t40\nC:\\BBS\\Q\t97\t40' "the pasted field"
expect_eq "$(cells "$WORK/pasted" 3 26 3)" $'.\\\t97\t40\n \t39\t49' "path shown before Enter"
tmx send-keys -t main Enter
wait_text "C:\\BBS\\Q\\"
tmx send-keys -t main q
finish 0
expect_eq "$(saved_path)" 'C:\BBS\Q\' "saved pasted path"
cp "$WORK/before.cfg" "$WORK/cfg/MUSTERLY.CFG"
tmx kill-server

# No alternate screen: the shell's next line comes below the viewer's last
# page and the editor's ^C, never on them.
printf 'set -g alternate-screen off\n' > "$WORK/noalt.conf"
run_at 80 25 board "clear; '$VIEW'" "$WORK/noalt.conf"
wait_text "Lines 1-24 of 47 "
tmx send-keys -t main q
finish 0
wait_text "AFTER-MARKER"
capture "$WORK/noalt"
expect_eq "$(row "$WORK/noalt" 24 13)" $'AFTER-MARKER \t39\t49' "the shell's line after q"
expect_eq "$(cells "$WORK/noalt" 23 1 30)" $'MUSTERLY.MSG \t97\t40\n Lines 1-24 of 47\t37\t40' "the status line above it"
tmx kill-server
run_at 80 25 cfg "clear; '$EDITOR'" "$WORK/noalt.conf"
wait_text "Command (A-Q):"
tmx send-keys -t main C-c
finish 255
wait_text "AFTER-MARKER"
capture "$WORK/noalt"
expect_eq "$(tmx capture-pane -t main -p | grep -c AFTER-MARKER)" 1 "one shell line"
expect_eq "$(tmx capture-pane -t main -p | grep -B1 AFTER-MARKER | head -n 1)" "^C" "the line before the shell's"
tmx kill-server

# Plain ASCII: the separators in -, the letters without accents.
run_at 80 25 board "MUSTERLY_CHARSET=ASCII '$VIEW'"
wait_text "Lines 1-24 of 47 "
capture "$WORK/ascii"
expect_eq "$(cells "$WORK/ascii" 5 1 79 | cut -f1)" "$(printf -- '-%.0s' {1..79})" "ASCII separator"
expect_eq "$(tmx capture-pane -t main -p | LC_ALL=C grep -c '[^ -~]')" 0 "rows with a byte beyond ASCII"
tmx capture-pane -t main -p | grep -q "^Jurgen Muller  " || fail "no ASCII Jurgen Muller"
tmx send-keys -t main q
finish 0
tmx kill-server

# Latin-1: a terminal that shows each byte as its Latin-1 character (the
# program on a terminal of its own under script(1), its output converted on
# the way to tmux), with every byte from 0x80 to 0x9F noted.
if ! command -v script >/dev/null; then
  echo "script(1) is missing: the Latin-1 terminal is not tried"
  exit 0
fi
cat > "$WORK/latin1.pl" <<'EOF'
binmode STDIN; binmode STDOUT; $| = 1;
open my $log, '>>', $ARGV[0] or die;
while (sysread(STDIN, my $bytes, 4096)) {
  print $log "C1\n" if $bytes =~ /[\x80-\x9f]/;
  utf8::upgrade($bytes);
  utf8::encode($bytes);
  syswrite STDOUT, $bytes;
}
EOF
# latin1 PROGRAM [ENVIRONMENT]: the program on that terminal, told so by the setting unless told otherwise.
latin1() {
  printf "script -qfc \"%s '%s'\" /dev/null | perl '%s' '%s'" "${2:-MUSTERLY_CHARSET=ISO-8859-1}" "$1" \
    "$WORK/latin1.pl" "$WORK/c1"
}
# The viewer learns it from the locale, where one can be made here.
# (A locale made here is in this machine's byte order, which a big-endian
# program under its emulator cannot read: there the setting tells it.)
how=
if [ "${MUSTERLY_EMULATOR:-}" != qemu-s390x ] && mkdir -p "$WORK/locales" && localedef -i en_US -f ISO-8859-1 "$WORK/locales/en_US.ISO-8859-1" >/dev/null 2>&1; then
  how="MUSTERLY_CHARSET= LOCPATH='$WORK/locales' LC_ALL= LC_CTYPE= LANG=en_US.ISO-8859-1"
fi
run_at 80 25 board "$(latin1 "$VIEW" "$how")"
wait_text "Lines 1-24 of 47 "
capture "$WORK/latin"
expect_eq "$(cells "$WORK/latin" 5 1 79 | cut -f1)" "$(printf -- '-%.0s' {1..79})" "Latin-1 separator"
# The cross C libraries under an emulator bring no character set converters,
# so there the set's letters fall back to ASCII (still no byte from 0x80 to
# 0x9F): the letters are checked natively only.
letters=yes
if [ -n "${MUSTERLY_EMULATOR:-}" ]; then
  letters=no
  echo "skipped under $MUSTERLY_EMULATOR: Latin-1 letters (no converter for the set there)"
fi
if [ "$letters" = yes ]; then
  n=$(tmx capture-pane -t main -p | grep -n '^Jürgen' | cut -d: -f1) || true
  [ -n "$n" ] || fail "no Jürgen on the Latin-1 page"
  expect_eq "$(cells "$WORK/latin" "$n" 1 80 | cut -f1 | tr -d '\n')" \
    "$(cells "$WORK/page25" "$n" 1 80 | cut -f1 | tr -d '\n')" "Latin-1 row $n, the date in its place"
fi
tmx send-keys -t main q
wait_text "AFTER-MARKER"
tmx kill-server
# é typed on the Latin-1 terminal is code page 437's 0x82 in the field.
if [ "$letters" = yes ]; then
run_at 80 25 cfg "$(latin1 "$EDITOR")"
wait_text "Command (A-Q):"
tmx send-keys -t main b
wait_text "Enter new output file:"
tmx send-keys -t main -H 41 e9 2e 4d 53 47 0d
wait_text "Aé.MSG"
tmx send-keys -t main q
wait_text "AFTER-MARKER"
expect_eq "$(od -An -tx1 -j71 -N7 "$WORK/cfg/MUSTERLY.CFG" | tr -d ' \n')" "0641822e4d5347" "saved OutputFile"
fi
[ ! -s "$WORK/c1" ] || fail "a byte from 0x80 to 0x9F reached the Latin-1 terminal"
