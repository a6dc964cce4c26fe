#!/usr/bin/env bash
# musterly interrupted in the middle of a run by each signal that ends a run:
# the exit codes (255 for SIGINT, 128 + n for the others), "^C" in the
# transcript for SIGINT, the previous list byte for byte as it was and no
# temporary file left beside it. Then a FIFO as USERS.DAT, which must not hold
# the run up, and a standard output that is closed early or not open at all,
# which must not change what happens to the list.
# usage: generator_signals.sh MUSTERLY MUSTERLY_SAMPLE
set -euo pipefail
MUSTERLY=$(realpath "$1") SAMPLE=$(realpath "$2")
WORK=$(mktemp -d /tmp/musterly-signals-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Big enough that a run lasts a good while after its list file is begun.
"$SAMPLE" "$WORK/board" 300000 >/dev/null
cd "$WORK/board"
printf 'the previous list\r\n' > TEXT/MUSTERLY.MSG
cp TEXT/MUSTERLY.MSG "$WORK/old.msg"

# True once the run holds its new list file open in TEXT/ (named or not).
list_begun() { ls -l "/proc/$1/fd" 2>/dev/null | grep -q "$WORK/board/TEXT/"; }

# With job control on, a background run does not start with SIGINT ignored
# (musterly leaves an ignored SIGINT ignored, as nohup and `cmd &` ask).
set -m
for signal in INT TERM HUP QUIT USR1 USR2 ALRM VTALRM PROF XCPU; do
  number=$(kill -l "$signal")
  code=$((128 + number))
  [ "$signal" = INT ] && code=255
  "$MUSTERLY" > "$WORK/transcript" &
  pid=$!
  for ((n = 0; n < 20000; n++)); do list_begun "$pid" && break; done
  list_begun "$pid" || fail "SIG$signal: the run never began its list"
  kill -"$signal" "$pid"
  rc=0
  wait "$pid" || rc=$?
  [ "$rc" = "$code" ] || fail "SIG$signal: exit code $rc, expected $code"
  cmp -s TEXT/MUSTERLY.MSG "$WORK/old.msg" || fail "SIG$signal: the previous list was changed"
  [ "$(ls -A TEXT)" = "MUSTERLY.MSG" ] || fail "SIG$signal: left behind: $(ls -A TEXT)"
  grep -q "^Working on record #[0-9]*" "$WORK/transcript" || fail "SIG$signal: no progress in the transcript"
  if [ "$signal" = INT ]; then
    # The caret and C stand where the cursor was: behind the record number,
    # or under the banner when no number was shown yet.
    tail -n 1 "$WORK/transcript" | grep -qxE '(Working on record #[0-9]+)?\^C' ||
      fail "SIGINT: the transcript does not end in ^C: $(cat -A "$WORK/transcript")"
  fi
done
set +m

# A FIFO as USERS.DAT is refused at once (access denied), never waited on.
mv DATA/USERS.DAT "$WORK/users.dat"
mkfifo DATA/USERS.DAT
rc=0
timeout -s TERM 1 "$MUSTERLY" > "$WORK/transcript" || rc=$?
[ "$rc" = 5 ] || fail "FIFO as USERS.DAT: exit code $rc, expected 5"
grep -q "Runtime error 005 at 0003:0001." "$WORK/transcript" || fail "FIFO as USERS.DAT: no report"
cmp -s TEXT/MUSTERLY.MSG "$WORK/old.msg" || fail "FIFO as USERS.DAT: the previous list was changed"
rm DATA/USERS.DAT
mv "$WORK/users.dat" DATA/USERS.DAT

# Standard output closed early (the reader of a pipe gone) or closed from the
# start: the list is written all the same.
rc=0
"$MUSTERLY" | true || rc=${PIPESTATUS[0]}
[ "$rc" = 0 ] || fail "closed pipe: exit code $rc"
grep -q "users listed" TEXT/MUSTERLY.MSG || fail "closed pipe: no new list"
cp TEXT/MUSTERLY.MSG "$WORK/new.msg"
printf 'the previous list\r\n' > TEXT/MUSTERLY.MSG
rc=0
"$MUSTERLY" >&- || rc=$?
[ "$rc" = 0 ] || fail "closed standard output: exit code $rc"
cmp -s TEXT/MUSTERLY.MSG "$WORK/new.msg" || fail "closed standard output: the list differs"
[ "$(ls -A TEXT)" = "MUSTERLY.MSG" ] || fail "closed standard output: left behind: $(ls -A TEXT)"
echo "generator interrupted: ok"
