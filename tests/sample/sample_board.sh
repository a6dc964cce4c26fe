#!/usr/bin/env bash
# musterly-sample: the tidy board fits the list's columns with plausible dates;
# --edge-cases writes the very board the other tests are built on; DIR is made
# with the folders above it; a folder that holds any board file already (names
# in any case, a dangling link included) is refused with exit status 2 and one
# line naming it, and nothing in it changes; --force replaces the board's
# files and nothing else, and changes no file reached through a link or
# another name of the same file; a board folder that is a link is refused; a
# failed write leaves no part of its file; every file written is named on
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
# ... but a link in a board file's place is replaced, not followed, and a
# board file that is another name of a live board's file is replaced by a new
# file: the live board keeps every byte.
live=$WORK/live
mkdir -p "$live/DATA" "$live/TEXT"
for f in MUSTERLY.CFG CONFIG.TG DATA/USERS.DAT TEXT/MUSTERLY.MSG; do echo "live $f" >"$live/$f"; done
live_before=$(snapshot "$live")
ln -sf "$live/CONFIG.TG" "$board/CONFIG.TG"
rm "$board/MUSTERLY.CFG" && ln "$live/MUSTERLY.CFG" "$board/MUSTERLY.CFG"
run --force "$board"
expect_eq "$rc" 0 "--force over a link and a second name: exit status"
expect_eq "$(snapshot "$live")" "$live_before" "--force over a link and a second name: the live board"
for f in MUSTERLY.CFG CONFIG.TG; do
  [ -f "$board/$f" ] && [ ! -L "$board/$f" ] && cmp -s "$board/$f" "$WORK/tidy/$f" || fail "--force: $f not a new file"
done
[ "$(find "$board" -name '.*musterly-sample*' | wc -l)" = 0 ] || fail "--force left a temporary file"

# A folder of the board that is a link (into the live board) is refused, with
# --force and without, before anything is made: neither folder changes.
# Without --force a board file seen through the link refuses it first.
linked="is a symbolic link: nothing written (the board's folders are written only as folders of their own, never through a link)"
there="is there already: nothing written (--force replaces it)"
cases=(
  "DATA/USERS.DAT $there||mkdir b && ln -s '$live/DATA' b/DATA"
  "TEXT $linked||mkdir b && ln -s '$live/TEXT' b/TEXT"
  "TEXT $linked|--force|mkdir b && ln -s '$live/TEXT' b/TEXT"
  "DATA $linked|--force|mkdir b && ln -s '$live/DATA' b/DATA"
  "TELEGARD/CONFIG.TG $there|--drive|mkdir b && ln -s '$live' b/TELEGARD"
  "TELEGARD $linked|--drive --force|mkdir b && ln -s '$live' b/TELEGARD"
  "TELEGARD/DATA $linked|--drive --force|mkdir -p b/TELEGARD && ln -s '$live/DATA' b/TELEGARD/DATA"
)
for row in "${cases[@]}"; do
  IFS='|' read -r expected options prepare <<<"$row"
  name=${expected%% *}
  rm -rf "$WORK/b" && (cd "$WORK" && eval "$prepare")
  before=$(snapshot "$WORK/b")
  run $options "$WORK/b"
  expected="$WORK/b/$expected"
  expect_eq "$rc" 2 "$name link ($options): exit status"
  expect_eq "$(cat "$WORK/err")" "musterly-sample: $expected" "$name link ($options): the line"
  expect_eq "$(snapshot "$WORK/b")" "$before" "$name link ($options): the folder"
  expect_eq "$(snapshot "$live")" "$live_before" "$name link ($options): the live board"
done

# A write that fails (here the file size limit) leaves no part of its file:
# a new board has no USERS.DAT, a forced one keeps its old one, and no
# temporary file stays.
for options in "" "--force"; do
  rm -rf "$WORK/limited" && mkdir -p "$WORK/limited/DATA" && echo "old users" >"$WORK/limited/DATA/USERS.DAT"
  [ -z "$options" ] && rm "$WORK/limited/DATA/USERS.DAT"
  rc=0
  (ulimit -f 64 && exec "$SAMPLE" $options "$WORK/limited" 1000) >"$WORK/out" 2>"$WORK/err" || rc=$?
  expect_eq "$rc" 1 "file size limit ($options): exit status"
  grep -qF "musterly-sample: cannot write $WORK/limited/DATA/USERS.DAT: " "$WORK/err" ||
    fail "file size limit ($options): the line: $(cat "$WORK/err")"
  if [ -z "$options" ]; then
    [ -e "$WORK/limited/DATA/USERS.DAT" ] && fail "file size limit: a part of USERS.DAT stays"
  else
    expect_eq "$(cat "$WORK/limited/DATA/USERS.DAT")" "old users" "file size limit (--force): the old USERS.DAT"
  fi
  [ "$(find "$WORK/limited" -name '.*musterly-sample*' | wc -l)" = 0 ] || fail "file size limit ($options): a temporary file stays"
done

# A run ended by a signal while it writes USERS.DAT leaves no part of it
# either (and under --force the old one whole); the file size limit stops a
# run the signal missed.
for row in "TERM||143" "INT|--force|255" "HUP||129"; do
  IFS='|' read -r signal options code <<<"$row"
  rm -rf "$WORK/stopped" && mkdir -p "$WORK/stopped/DATA"
  [ -n "$options" ] && echo "old users" >"$WORK/stopped/DATA/USERS.DAT"
  (ulimit -f 200000 && exec "$SAMPLE" $options "$WORK/stopped" 3000000) >/dev/null 2>&1 &
  pid=$!
  # Until the file being written holds users: the board's own, or under
  # --force its temporary.
  writing=USERS.DAT
  [ -n "$options" ] && writing='.USERS.DAT.musterly-sample-*'
  for _ in $(seq 500); do
    [ -n "$(find "$WORK/stopped/DATA" -name "$writing" -size +0 2>/dev/null)" ] && break
    sleep 0.01
  done
  kill -s "$signal" "$pid"
  rc=0 && wait "$pid" || rc=$?
  expect_eq "$rc" "$code" "SIG$signal ($options): exit status"
  expect_eq "$(cd "$WORK/stopped/DATA" && ls -A)" "$([ -n "$options" ] && echo USERS.DAT)" "SIG$signal ($options): DATA"
  [ -z "$options" ] || expect_eq "$(cat "$WORK/stopped/DATA/USERS.DAT")" "old users" "SIG$signal ($options): the old USERS.DAT"
done

# DIR is made with every folder above it.
run "$WORK/parents/of/the/board"
expect_eq "$rc" 0 "missing parents: exit status"
cmp -s "$WORK/parents/of/the/board/DATA/USERS.DAT" "$WORK/tidy/DATA/USERS.DAT" || fail "missing parents: no board"

# --drive: the board as an emulator's drive C: holds it, in TELEGARD with its
# own C:\TELEGARD\ paths and no MUSTERLY.CFG; a board there already is refused.
run --drive "$WORK/drive"
expect_eq "$rc" 0 "--drive: exit status"
expect_eq "$(cat "$WORK/out")" "wrote $WORK/drive/TELEGARD/CONFIG.TG (The Sample Board in C:\\TELEGARD\\: users in C:\\TELEGARD\\DATA\\, the list into C:\\TELEGARD\\TEXT\\)
wrote $WORK/drive/TELEGARD/DATA/USERS.DAT (42 users, 40 of them listed)" "--drive: standard output"
expect_eq "$(cd "$WORK/drive" && find . | sort | tr '\n' ' ')" ". ./TELEGARD ./TELEGARD/CONFIG.TG ./TELEGARD/DATA ./TELEGARD/DATA/USERS.DAT ./TELEGARD/TEXT " "--drive: the files"
cmp -s "$WORK/drive/TELEGARD/DATA/USERS.DAT" "$WORK/tidy/DATA/USERS.DAT" || fail "--drive: not the tidy board's users"
for row in "telegard/Config.TG|mkdir telegard && echo b >telegard/Config.TG" \
  "TELEGARD/data/USERS.dat|mkdir -p TELEGARD/data && echo u >TELEGARD/data/USERS.dat"; do
  IFS='|' read -r name prepare <<<"$row"
  rm -rf "$WORK/d" && mkdir "$WORK/d" && (cd "$WORK/d" && eval "$prepare")
  run --drive "$WORK/d"
  expect_eq "$rc" 2 "--drive over $name: exit status"
  expect_eq "$(cat "$WORK/err")" "musterly-sample: $WORK/d/$name is there already: nothing written (--force replaces it)" "--drive over $name"
done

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
