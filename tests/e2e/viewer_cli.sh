#!/usr/bin/env bash
# musterly-view without a terminal: arguments, exit codes and messages, and
# what --ansi writes for lists of bad input (never a raw control byte).
# usage: viewer_cli.sh MUSTERLY_VIEW
set -euo pipefail
VIEW=$(realpath "$1")
WORK=$(mktemp -d /tmp/musterly-view-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
fail() { echo "FAIL: $*" >&2; exit 1; }
# An output matches its pattern; the pattern "" stands for no output at all.
check_output() {
  if [ -z "$3" ]; then
    [ ! -s "$4" ] || fail "$1: $2 not empty: $(head -c 300 "$4")"
  else
    grep -qE -- "$3" "$4" || fail "$1: $2 lacks /$3/: $(head -c 300 "$4")"
  fi
}
# expect CODE STDOUT-PATTERN STDERR-PATTERN ARGS...: runs the viewer, checks all three.
expect() {
  local code=$1 out=$2 err=$3 got=0
  shift 3
  "$VIEW" "$@" >"$WORK/out" 2>"$WORK/err" </dev/null || got=$?
  [ "$got" = "$code" ] || fail "$*: exit code $got, expected $code"
  check_output "$*" stdout "$out" "$WORK/out"
  check_output "$*" stderr "$err" "$WORK/err"
  [ "$code" = 0 ] || [ "$(wc -l < "$WORK/err")" = 1 ] || fail "$*: not one line on stderr"
}
printf '|14Hi\r\n' > list.msg
expect 0 '^Usage: musterly-view' '' --help
expect 0 '^Usage: musterly-view' '' -h
expect 0 '^musterly-view 1\.02$' '' --version
expect 0 '^musterly-view 1\.02$' '' -V
expect 2 '' "^musterly-view: unknown option '--bogus' \\(see 'musterly-view --help'\\)$" --bogus
expect 2 '' "conflicting option '--html'" --ansi --html list.msg
expect 2 '' '--cp437 goes with --ansi' --cp437 list.msg
expect 2 '' 'only one FILE' list.msg list.msg
expect 2 '' '^musterly-view: missing\.msg: No such file or directory$' --ansi missing.msg
expect 2 '' '^musterly-view: \.: is a folder$' --html .
mkfifo fifo
expect 2 '' '^musterly-view: fifo: not a regular file$' --ansi fifo
expect 2 '' 'cannot read MUSTERLY.CFG in this folder: file not found' --ansi
expect 1 '' 'needs a terminal' list.msg
# A name from the command line reaches stderr escaped.
expect 2 '' 'bad\\x1B\[2Jname' $'bad\e[2Jname'

# The list found through the settings: a cut-short CONFIG.TG is a message.
printf '\x0cC:\\TELEGARD\\' > musterly.cfg
head -c 74 /dev/zero >> musterly.cfg
mkdir -p c: && mkdir -p c:/telegard && head -c 100 /dev/zero > c:/telegard/CONFIG.TG
expect 2 '' 'cannot read CONFIG.TG \(as C:\\TELEGARD\\config.tg\): file cut short' --ansi

# Bad input through --ansi: no crash, every row written, nothing but glyphs,
# colour sequences and line ends.
: > empty
head -c 10485760 /dev/urandom > random
head -c 200000 /dev/zero | tr '\0' 'A' > nolineend
seq -f 'line %g' 100000 | sed 's/$/\r/' > lines
for list in empty:0 random: nolineend:2500 lines:100000; do
  name=${list%%:*} rows=${list#*:}
  for form in --ansi "--ansi --cp437"; do
    "$VIEW" $form "$name" > out.ans || fail "$form $name: exit code $?"
    if [ -n "$rows" ] && [ "$form" = --ansi ]; then
      [ "$(wc -l < out.ans)" = "$rows" ] || fail "$form $name: $(wc -l < out.ans) rows, expected $rows"
    fi
    perl -0777 -ne 's/\e\[[0-9;]*m//g; s/\r?\n//g; exit(/[\x00-\x1f\x7f]/ ? 1 : 0)' out.ans ||
      fail "$form $name: a raw control byte on standard output"
  done
done
echo "viewer without a terminal: ok"
