#!/usr/bin/env bash
# musterly-view without a terminal: arguments, exit codes and the failure
# lines (the file, where it was looked for, why and what to do), a standard
# error or output that cannot take what is written, and what --ansi writes
# for lists of bad input (never a raw control byte).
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
# expect_line CODE LINE ARGS...: the run ends with the code, nothing on
# standard output and exactly the line on standard error.
expect_line() {
  local code=$1 line=$2 got=0
  shift 2
  "$VIEW" "$@" >"$WORK/out" 2>"$WORK/err" </dev/null || got=$?
  [ "$got" = "$code" ] || fail "$*: exit code $got, expected $code"
  [ ! -s "$WORK/out" ] || fail "$*: stdout not empty"
  [ "$(cat "$WORK/err")" = "$line" ] || fail "$*: stderr is [$(cat "$WORK/err")], expected [$line]"
  [ "$(wc -l < "$WORK/err")" = 1 ] || fail "$*: not one line on stderr"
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
expect_line 2 "musterly-view: missing.msg: missing.msg -> $WORK/missing.msg: no such file or directory; check the name, and the path that leads to it" --ansi missing.msg
expect_line 2 "musterly-view: .: . -> $WORK: a folder is in the file's place; name the list file itself" --html .
mkfifo fifo
expect_line 2 "musterly-view: fifo: fifo -> $WORK/fifo: a FIFO is in the file's place; name the list file itself" --ansi fifo
expect_line 2 "musterly-view: MUSTERLY.CFG: MUSTERLY.CFG -> $WORK/MUSTERLY.CFG: no such file; run musterly-view in the board's folder, or name the list file" --ansi
expect 1 '' 'needs a terminal' list.msg
# A name from the command line reaches stderr escaped.
expect_line 2 "musterly-view: bad\\x1B[2Jname: bad\\x1B[2Jname -> $WORK/bad\\x1B[2Jname: no such file or directory; check the name, and the path that leads to it" $'bad\e[2Jname'

# The list found through the settings: a cut-short CONFIG.TG is a line.
printf '\x0cC:\\TELEGARD\\' > musterly.cfg
head -c 74 /dev/zero >> musterly.cfg
mkdir -p c: && mkdir -p c:/telegard && head -c 100 /dev/zero > c:/telegard/CONFIG.TG
expect_line 2 "musterly-view: CONFIG.TG: C:\\TELEGARD\\config.tg -> $WORK/c:/telegard/CONFIG.TG: the file is cut short: 7076 bytes needed at offset 0, 100 there; restore the file, or run again once it is written whole" --ansi

# Standard output that cannot take the list is the exit-2 line; a reader
# that leaves early (head, less) ends the run as a closed pipe always has,
# with 141 and no line.
code=0
"$VIEW" --ansi list.msg >/dev/full 2>"$WORK/err" || code=$?
[ "$code" = 2 ] || fail "standard output full: exit code $code, expected 2"
[ "$(cat "$WORK/err")" = "musterly-view: standard output: writing: no space left on device; make room on the disk (or raise the quota or the file size limit), then run again" ] ||
  fail "standard output full: $(cat "$WORK/err")"
seq -f 'line %g' 100000 > long
{ code=0; "$VIEW" --ansi long 2>"$WORK/err" || code=$?; echo "$code" >"$WORK/rc"; } | head -c 100 >/dev/null
[ "$(cat "$WORK/rc")" = 141 ] || fail "reader gone: exit code $(cat "$WORK/rc"), expected 141"
[ ! -s "$WORK/err" ] || fail "reader gone: a line on stderr: $(cat "$WORK/err")"
# Standard error that cannot take the line never changes the exit code: a
# pipe whose reader is gone, with SIGPIPE at its default as a shell leaves it.
cat >"$WORK/closed.pl" <<'PERL'
$SIG{PIPE} = 'DEFAULT';
pipe(my $reader, my $writer) or die "pipe: $!\n";
close $reader;
open(STDERR, '>&', $writer) or die "dup: $!\n";
close $writer;
exec { $ARGV[0] } @ARGV or die "exec $ARGV[0]: $!\n";
PERL
code=0
perl "$WORK/closed.pl" "$VIEW" --ansi missing.msg >/dev/null 2>/dev/null || code=$?
[ "$code" = 2 ] || fail "stderr closed: exit code $code, expected 2"

# Bad input through --ansi: no crash, every row written, nothing but glyphs,
# colour sequences, the .ANS form's erasures to the end of a row, and line ends.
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
    perl -0777 -ne 's/\e\[[0-9;]*[mK]//g; s/\r?\n//g; exit(/[\x00-\x1f\x7f]/ ? 1 : 0)' out.ans ||
      fail "$form $name: a raw control byte on standard output"
  done
done
# A file whose size reads 0 but which has content is read to its end.
expect 0 'VmPeak' '' --html /proc/self/status
# Under an emulator (the cross runs) the process is the emulator's, and so is its name.
expect 0 "Name:.+${MUSTERLY_EMULATOR:-musterly-view}" '' --ansi /proc/self/status

# A list cut short, or grown, while it is written out ends with the exit-2
# line naming what happened. Standard output is a FIFO: once the first bytes
# came out, the viewer waits at the full pipe, early in a list of 60 MB,
# while the file changes under it.
seq -f '|14line %g|07 of the list' 2000000 | sed 's/$/\r/' > big
size=$(stat -c %s big)
mkfifo out.fifo
cut_short() { truncate -s 5000 list.big; }
grow() { echo more >> list.big; }
for change in "cut_short:cut short to 5000 bytes" "grow:grew to $((size + 5)) bytes"; do
  if [ "${change%%:*}" = cut_short ] && [ "${MUSTERLY_EMULATOR:-}" = qemu-s390x ]; then
    # The read of a page cut away is a SIGBUS, whose address that emulator
    # gives with its two 32-bit halves swapped.
    echo "skipped under qemu-s390x: a list cut short while it is written out (SIGBUS comes with a wrong address there)"
    continue
  fi
  for form in --ansi --html; do
    cp big list.big
    "$VIEW" $form list.big > out.fifo 2> err &
    viewer=$!
    exec 3< out.fifo
    head -c 1000 <&3 > /dev/null
    ${change%%:*}
    cat <&3 > /dev/null
    exec 3<&-
    code=0
    wait $viewer || code=$?
    [ "$code" = 2 ] || fail "$form, ${change%%:*}: exit code $code"
    grep -qxF "musterly-view: list.big: list.big -> $WORK/list.big: ${change#*:} while it was read ($size when it was opened); run musterly-view again once nothing changes the file" err ||
      fail "$form, ${change%%:*}: $(cat err)"
  done
done

echo "viewer without a terminal: ok"
