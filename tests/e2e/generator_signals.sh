#!/usr/bin/env bash
# musterly interrupted in the middle of a run, by SIGINT and by SIGTERM: the
# exit codes 255 and 143, "^C" in the transcript for SIGINT, the previous list
# byte for byte as it was and no temporary file left beside it.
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

# With job control on, a background run does not start with SIGINT ignored
# (musterly leaves an ignored SIGINT ignored, as nohup and `cmd &` ask).
set -m
for case in "INT 255" "TERM 143"; do
  read -r signal code <<<"$case"
  "$MUSTERLY" > "$WORK/transcript" &
  pid=$!
  # The temporary list appears once the run is under way.
  for ((n = 0; n < 200000; n++)); do compgen -G "TEXT/.MUSTERLY.MSG.*" >/dev/null && break; done
  compgen -G "TEXT/.MUSTERLY.MSG.*" >/dev/null || fail "SIG$signal: the run never began its list"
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
echo "generator interrupted: ok"
