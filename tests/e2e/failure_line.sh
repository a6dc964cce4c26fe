# A failed run ends with one line on standard error, after its unchanged final
# screen, saying which file it opened, where it looked and why that failed;
# a run that succeeds writes nothing there.
# Usage: failure_line.sh MUSTERLY MUSTERLY-CONFIG MUSTERLY-SAMPLE
source "$(dirname "$0")/lib.sh"
MUSTERLY=$(realpath "$1") EDITOR=$(realpath "$2") SAMPLE=$(realpath "$3")

BANNER=$'MUSTERLY v1.02 / Released 08/02/96\nUser List Creator for Telegard 3.0\nFreeware for Telegard sysops by the Musterly team\n'

# run NAME PREPARE EXPECTED-CODE EXPECTED-SCREEN EXPECTED-LINE: a fresh sample
# board, PREPARE run in it, then musterly off a terminal.
run() {
  local board="$WORK/$1"
  "$SAMPLE" "$board" 3 >/dev/null
  (cd "$board" && eval "$2")
  local rc=0
  (cd "$board" && "$MUSTERLY" </dev/null >"$WORK/out" 2>"$WORK/err") || rc=$?
  expect_eq "$rc" "$3" "$1: exit code"
  expect_eq "$(cat "$WORK/out")" "$4" "$1: screen"
  expect_eq "$(cat "$WORK/err")" "${5//@/$board}" "$1: diagnostic line"
  [ -z "$5" ] || expect_eq "$(wc -l <"$WORK/err")" 1 "$1: one line"
}

setpath() { # the settings' ConfigPath (the first 41 bytes of MUSTERLY.CFG)
  perl -e 'open F, "+<", "MUSTERLY.CFG" or die; my $p = shift; print F pack("C a40", length $p, $p)' "$1"
}

run success ':' 0 "${BANNER}Working on record #2" ''
# /TELEGARD does not exist on a test machine: the drive without a link is the root.
[ -e /TELEGARD ] || run drive-link 'setpath "C:\\TELEGARD\\"' 2 $'\nMUSTERLY v1.02 - Error\nError accessing CONFIG.TG' \
  'musterly: CONFIG.TG: C:\TELEGARD\config.tg -> /TELEGARD: no such folder (no link named c: in @)'
run no-settings 'rm MUSTERLY.CFG' 1 $'\nMUSTERLY v1.02 - Error\nError accessing MUSTERLY.CFG' \
  'musterly: MUSTERLY.CFG: MUSTERLY.CFG -> MUSTERLY.CFG: no such file'
run missing-folder 'rm -r DATA' 3 "${BANNER}Working on record #"$'\n'"Runtime error 003 at 0003:0001." \
  'musterly: USERS.DAT: DATA\users.dat -> DATA: no such folder'
run read-only-list '"$MUSTERLY" >/dev/null && chmod 444 TEXT/MUSTERLY.MSG' 5 \
  "${BANNER}Working on record #"$'\n'"Runtime error 005 at 0004:0001." \
  'musterly: MUSTERLY.MSG: TEXT\MUSTERLY.MSG -> TEXT/MUSTERLY.MSG: read-only (no write permission bit is set)'
run short-users 'truncate -s 794 DATA/USERS.DAT' 100 \
  "${BANNER}Working on record #1Runtime error 100 at 0003:0002." \
  'musterly: USERS.DAT: DATA\users.dat -> DATA/USERS.DAT: the file is cut short: 694 bytes needed at offset 694, 100 there'

# The editor's run-time error report on a terminal: the line follows the
# report repeated on the shell's screen.
mkdir "$WORK/editor"
head -c 50 /dev/zero > "$WORK/editor/MUSTERLY.CFG"
start "cd '$WORK/editor' && '$EDITOR' 2>'$WORK/err'; echo \"ended \$?\"; sleep 60"
wait_text "ended 100"
tmx capture-pane -t main -p | grep -qxF 'Runtime error 100 at 0001:0001.' || fail "editor: the report is not on the shell's screen"
expect_eq "$(cat "$WORK/err")" \
  'musterly-config: MUSTERLY.CFG: MUSTERLY.CFG -> MUSTERLY.CFG: the file is cut short: 87 bytes needed at offset 0, 50 there' \
  "editor: diagnostic line"
echo "all failure lines as expected"
