#!/usr/bin/env bash
# musterly-sample: the tidy board fits the list's columns with plausible dates;
# --edge-cases writes the very board the other tests are built on; a folder
# that holds any board file already (names in any case, a dangling link
# included) is refused with exit status 2 and one line naming it, and nothing
# in it changes; --force replaces the board's files and nothing else, and
# follows no link out of the folder; every file written is named on
# standard output.
# usage: sample_board.sh MUSTERLY_SAMPLE MUSTERLY
set -euo pipefail
SAMPLE=$(realpath "$1") MUSTERLY=$(realpath "$2")
WORK=$(mktemp -d /tmp/musterly-sample-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
expect_eq() { [ "$1" == "$2" ] || fail "$3: expected [$2], got [$1]"; }
# Every entry below a folder with its type, size, mode, link target and content.
snapshot() { (cd "$1" && find . -printf '%p %y %s %m %l\n' | sort && find . -type f -exec sha256sum {} + | sort); }
run() { rc=0; "$SAMPLE" "$@" >"$WORK/out" 2>"$WORK/err" || rc=$?; }

# The tidy board: one line per file written, and a list whose every user line
# stands in its columns: the name within 32 visible characters, the place
# within 30, the sex and a date from 1995 or 1996 up to the release day.
run "$WORK/tidy"
expect_eq "$rc" 0 "tidy board: exit status"
expect_eq "$(cat "$WORK/out")" "wrote $WORK/tidy/MUSTERLY.CFG (the default settings, CONFIG.TG in this folder)
wrote $WORK/tidy/CONFIG.TG (The Sample Board: users in DATA\\, the list into TEXT\\)
wrote $WORK/tidy/DATA/USERS.DAT (42 users, 40 of them listed)" "tidy board: standard output"
[ -s "$WORK/err" ] && fail "tidy board: wrote to standard error"
[ -d "$WORK/tidy/TEXT" ] || fail "tidy board: no TEXT folder for the list"
(cd "$WORK/tidy" && "$MUSTERLY" >/dev/null) || fail "musterly failed on the tidy board"
perl -e '
  use strict; use warnings;
  open my $in, "<:raw", $ARGV[0] or die; my @lines = split /\r\n/, do { local $/; <$in> };
  my @users = @lines[5 .. $#lines - 3];
  (my $total = $lines[-2]) =~ s/\|\d\d//g;
  $total eq "Total of " . @users . " users listed." or die "the total does not count the user lines: [$total]\n";
  @users >= 24 && @users <= 60 or die scalar(@users) . " users listed, not a few dozen\n";
  for my $line (@users) {
    (my $shown = $line) =~ s/\|\d\d//g;
    $shown =~ /^(.{32})  (.{30}) ([MF])     (\d\d)\/(\d\d)\/(\d\d)$/s or die "not in its columns: [$shown]\n";
    my ($name, $place, $month, $day, $year) = ($1, $2, $4, $5, $6);
    $name !~ /^ / && $place !~ /^ / or die "a column starts with a space: [$shown]\n";
    $year == 95 || $year == 96 or die "last call in 19$year: [$shown]\n";
    $month >= 1 && $month <= 12 && $day >= 1 && $day <= 31 or die "no date: [$shown]\n";
    $year * 10000 + $month * 100 + $day <= 960802 or die "a call after the release day: [$shown]\n";
  }' "$WORK/tidy/TEXT/MUSTERLY.MSG" || fail "the tidy board's list"

# The edge-case board is the one the other tests expect, byte for byte.
run --edge-cases "$WORK/edge"
expect_eq "$rc" 0 "edge-case board: exit status"
expect_eq "$(cd "$WORK/edge" && sha256sum MUSTERLY.CFG CONFIG.TG DATA/USERS.DAT)" \
"c85b99d74c1321615d272bf40b14659a3877b45a974ed11081bd595a795e8101  MUSTERLY.CFG
9d869424ddd82962c93dd5f9bdc7c4d877449821e6448bac4663b315139c5229  CONFIG.TG
13461fe2cf0d511d44db64471fae158ebb21ae6d72c315db2d7040f7ddb79cc6  DATA/USERS.DAT" "edge-case board"

# A folder holding one board file, made by PREPARE in it, is refused and left
# as it was; the line names the file as it is spelt there.
cases=(
  "MUSTERLY.CFG|echo settings >MUSTERLY.CFG"
  "musterly.Cfg|echo settings >musterly.Cfg"
  "config.tg|echo board >config.tg"
  "CONFIG.TG|ln -s nowhere CONFIG.TG"
  "DATA/USERS.DAT|mkdir DATA && echo users >DATA/USERS.DAT"
  "data/Users.dat|mkdir data && echo users >data/Users.dat"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name prepare <<<"$row"
  board=$WORK/refused
  rm -rf "$board" && mkdir "$board" && echo "the sysop's" >"$board/NOTES.TXT"
  (cd "$board" && eval "$prepare")
  before=$(snapshot "$board")
  for options in "" "--edge-cases" "$board 5"; do
    if [ "$options" = "$board 5" ]; then run "$board" 5; else run $options "$board"; fi
    expect_eq "$rc" 2 "$name ($options): exit status"
    expect_eq "$(cat "$WORK/err")" "musterly-sample: $board/$name is there already: nothing written (--force replaces it)" \
      "$name ($options): the line"
    [ -s "$WORK/out" ] && fail "$name ($options): wrote to standard output"
    expect_eq "$(snapshot "$board")" "$before" "$name ($options): the folder"
  done
done

# --force: the board's files are written anew, everything else stays.
board=$WORK/forced
mkdir -p "$board/DATA" "$board/data" "$board/TEXT"
for f in MUSTERLY.CFG CONFIG.TG DATA/USERS.DAT data/users.dat TEXT/MUSTERLY.MSG NOTES.TXT; do echo "old $f" >"$board/$f"; done
run --force "$board/"
expect_eq "$rc" 0 "--force: exit status"
expect_eq "$(wc -l <"$WORK/out")" 3 "--force: lines on standard output"
grep -qF "wrote $board/DATA/USERS.DAT (" "$WORK/out" || fail "--force: the folder is not named as given"
for f in MUSTERLY.CFG CONFIG.TG DATA/USERS.DAT; do cmp -s "$board/$f" "$WORK/tidy/$f" || fail "--force: $f not written anew"; done
for f in data/users.dat TEXT/MUSTERLY.MSG NOTES.TXT; do expect_eq "$(cat "$board/$f")" "old $f" "--force: $f"; done
# ... but a link in a board file's place is not followed out of the folder.
echo "elsewhere" >"$WORK/elsewhere"
ln -sf "$WORK/elsewhere" "$board/CONFIG.TG"
run --force "$board"
expect_eq "$rc" 1 "--force over a link: exit status"
expect_eq "$(cat "$WORK/elsewhere")" "elsewhere" "--force over a link: the link's target"
grep -qF "cannot write $board/CONFIG.TG" "$WORK/err" || fail "--force over a link: the line names the file: $(cat "$WORK/err")"

# The largest N: every record written (694 bytes each, 2,082,000,000 bytes in
# all), every 17th from the sixth on excluded, and musterly lists the rest.
run "$WORK/largest" 3000000
expect_eq "$rc" 0 "N 3000000: exit status"
expect_eq "$(sed -n 3p "$WORK/out")" "wrote $WORK/largest/DATA/USERS.DAT (3000000 users, 2823529 of them listed)" "N 3000000: standard output"
expect_eq "$(stat -c %s "$WORK/largest/DATA/USERS.DAT")" 2082000000 "N 3000000: the size of USERS.DAT"
(cd "$WORK/largest" && "$MUSTERLY" >/dev/null) || fail "musterly failed on the board of 3000000 users"
grep -qaF $'|04Total of |122823529|04 users listed.\r' "$WORK/largest/TEXT/MUSTERLY.MSG" || fail "N 3000000: the list's total"
rm -rf "$WORK/largest"

# Wrong command lines: one line, exit status 2, nothing made.
for args in "" "--edge-cases $WORK/new 5" "$WORK/new 5 6" "$WORK/new 3000001" "$WORK/new -5" "--forse $WORK/new"; do
  run $args
  expect_eq "$rc" 2 "[$args]: exit status"
  expect_eq "$(wc -l <"$WORK/err")" 1 "[$args]: lines on standard error"
  [ -e "$WORK/new" ] && fail "[$args]: made a board"
done
echo "sample board: ok"
