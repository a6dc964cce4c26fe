#!/usr/bin/env bash
# musterly and musterly-config on a terminal that takes no more output (paused
# with Ctrl-S, or a terminal program that hangs and reads nothing): SIGTERM,
# SIGINT and SIGHUP still end the run at once, with its exit code, whether the
# signal comes while the program waits in a write or while the end has output
# it cannot send; the old list (or MUSTERLY.CFG) byte for byte as it was, no
# temporary file beside it, and the terminal's modes restored.
# usage: stalled_terminal.sh STALLED_TERMINAL MUSTERLY MUSTERLY_CONFIG MUSTERLY_SAMPLE
set -euo pipefail
HELPER=$(realpath "$1") MUSTERLY=$(realpath "$2") EDITOR=$(realpath "$3") SAMPLE=$(realpath "$4")
WORK=$(mktemp -d /tmp/musterly-stalled-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Big enough that a run stalled as soon as it has begun its list file still
# works on the list when the next screen update is due (40 ms later).
"$SAMPLE" "$WORK/board" 300000 >/dev/null
printf 'the previous list\r\n' > "$WORK/board/TEXT/MUSTERLY.MSG"
cp "$WORK/board/TEXT/MUSTERLY.MSG" "$WORK/old.msg"
mkdir "$WORK/cfg"
cp "$WORK/board/MUSTERLY.CFG" "$WORK/cfg/MUSTERLY.CFG"
cp "$WORK/cfg/MUSTERLY.CFG" "$WORK/old.cfg"

for program in musterly musterly-config; do
  for stall in stopped full; do
    for when in blocked idle; do
      for signal in TERM INT HUP; do
        number=$(kill -l "$signal")
        code=$((128 + number))
        [ "$signal" = INT ] && code=255
        what="$program, terminal $stall, SIG$signal while $when"
        if [ "$program" = musterly ]; then
          # A run the helper stalled too late (its list renamed already) is run again.
          for attempt in 1 2 3; do
            rc=0
            (cd "$WORK/board" && "$HELPER" "$stall" "$when" "$number" "$code" "" \
              "$WORK/board/TEXT/" - "$MUSTERLY") || rc=$?
            [ "$rc" = 75 ] || break
            cp "$WORK/old.msg" "$WORK/board/TEXT/MUSTERLY.MSG"
          done
          [ "$rc" = 0 ] || fail "$what"
          cmp -s "$WORK/board/TEXT/MUSTERLY.MSG" "$WORK/old.msg" || fail "$what: the previous list was changed"
          [ "$(ls -A "$WORK/board/TEXT")" = MUSTERLY.MSG ] || fail "$what: left behind: $(ls -A "$WORK/board/TEXT")"
        else
          # N flips a setting, so the screen changes and is sent.
          (cd "$WORK/cfg" && "$HELPER" "$stall" "$when" "$number" "$code" "Command (A-Q):" - n "$EDITOR") ||
            fail "$what"
          cmp -s "$WORK/cfg/MUSTERLY.CFG" "$WORK/old.cfg" || fail "$what: MUSTERLY.CFG was changed"
          [ "$(ls -A "$WORK/cfg")" = MUSTERLY.CFG ] || fail "$what: left behind: $(ls -A "$WORK/cfg")"
        fi
      done
    done
  done
done
echo "stalled terminal: ok"
