#!/usr/bin/env bash
# The full-screen programs on a real terminal, each crash signal sent while
# they wait for a key: the terminal comes back cooked (canonical input, echo)
# on its normal screen with the cursor shown, and the program dies of that
# very signal (128 + n in the shell).
# usage: crash_signals.sh MUSTERLY_CONFIG MUSTERLY_VIEW
source "$(dirname "$0")/lib.sh"
CONFIG=$(realpath "$1") VIEW=$(realpath "$2")
mkdir "$WORK/run"
printf '|14A list of one line\r\n' >"$WORK/run/LIST.MSG"
# A sanitizer build's own handlers of a crash stand aside: the program's are
# the ones under test.
stand_aside="handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_abort=0:handle_sigill=0:handle_sigtrap=0"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}$stand_aside"
export TSAN_OPTIONS="${TSAN_OPTIONS:+$TSAN_OPTIONS:}$stand_aside"

# Program, its arguments, the text it shows once it waits for a key.
programs=(
  "$CONFIG||Command (A-Q):"
  "$VIEW|LIST.MSG|Lines 1-1 of 1"
)
for row in "${programs[@]}"; do
  IFS='|' read -r program arguments shown <<<"$row"
  for signal in SEGV BUS FPE ILL ABRT TRAP SYS; do
    what="$(basename "$program"), SIG$signal"
    rm -f "$WORK/rc" "$WORK/stty"
    start "ulimit -c 0; cd '$WORK/run' && '$program' $arguments; echo \$? >'$WORK/rc'; stty -a >'$WORK/stty'; sleep 60"
    wait_text "$shown"
    [ "$(tmx display-message -t main -p '#{alternate_on}')" = 1 ] || fail "$what: not on the alternate screen at work"
    # The program is the one child of the shell that runs the command line.
    kill -"$signal" "$(ps -o pid= --ppid "$(tmx display-message -t main -p '#{pane_pid}')" | head -n 1)"
    wait_line "$WORK/stty"
    sleep 0.2
    expect_eq "$(cat "$WORK/rc")" "$((128 + $(kill -l "$signal")))" "$what: exit code"
    expect_eq "$(tmx display-message -t main -p '#{alternate_on},#{cursor_flag}')" "0,1" "$what: normal screen, cursor shown"
    grep -qE '(^| )icanon( |$)' "$WORK/stty" || fail "$what: terminal left without canonical input"
    grep -qE '(^| )echo( |$)' "$WORK/stty" || fail "$what: terminal left without echo"
    tmx kill-server
  done
done
echo "crash signals: ok"
