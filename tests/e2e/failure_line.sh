# A failed run ends with one line on standard error, after its unchanged final
# screen, saying which file it opened, where it looked and why that failed;
# a run that succeeds writes nothing there. A standard error that cannot take
# the line (a pipe whose reader is gone, a log file at the file size limit)
# gets as much of it as fits and never changes the exit code.
# Usage: failure_line.sh MUSTERLY MUSTERLY-CONFIG MUSTERLY-SAMPLE
source "$(dirname "$0")/lib.sh"
MUSTERLY=$(realpath "$1") EDITOR=$(realpath "$2") SAMPLE=$(realpath "$3")

BANNER=$'MUSTERLY v'"$VERSION"$' / Released 08/02/96\nUser List Creator for Telegard 3.0\nFreeware for Telegard sysops by the Musterly team\n'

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
[ -e /TELEGARD ] || run drive-link 'setpath "C:\\TELEGARD\\"' 2 $'\nMUSTERLY v'"$VERSION"$' - Error\nError accessing CONFIG.TG' \
  'musterly: CONFIG.TG: C:\TELEGARD\config.tg -> /TELEGARD: no such folder (no link named c: in @); make the link c: in @ to the folder that holds drive C (ln -s FOLDER c:)'
run no-settings 'rm MUSTERLY.CFG' 1 $'\nMUSTERLY v'"$VERSION"$' - Error\nError accessing MUSTERLY.CFG' \
  'musterly: MUSTERLY.CFG: MUSTERLY.CFG -> @/MUSTERLY.CFG: no such file; run musterly-config in @ to create it'
run missing-folder 'rm -r DATA' 3 "${BANNER}Working on record #"$'\n'"Runtime error 003 at 0003:0001." \
  'musterly: USERS.DAT: DATA\users.dat -> @/DATA: no such folder; make the folder, or correct the path that names it'
run read-only-list '"$MUSTERLY" >/dev/null && chmod 444 TEXT/MUSTERLY.MSG' 5 \
  "${BANNER}Working on record #"$'\n'"Runtime error 005 at 0004:0001." \
  'musterly: MUSTERLY.MSG: TEXT\MUSTERLY.MSG -> @/TEXT/MUSTERLY.MSG: read-only (no write permission bit is set); give it write permission (chmod u+w) so musterly may replace it'
run short-users 'truncate -s 794 DATA/USERS.DAT' 100 \
  "${BANNER}Working on record #1Runtime error 100 at 0003:0002." \
  'musterly: USERS.DAT: DATA\users.dat -> @/DATA/USERS.DAT: the file is cut short: 694 bytes needed at offset 694, 100 there; restore the file, or run again once it is written whole'
run dangling-drive-link 'ln -s "$WORK/nowhere" c: && setpath "C:\\TELEGARD\\"' 2 $'\nMUSTERLY v'"$VERSION"$' - Error\nError accessing CONFIG.TG' \
  "musterly: CONFIG.TG: C:\\TELEGARD\\config.tg -> @/c:: the drive link c: in @ points to $WORK/nowhere, which is not a folder; make the folder $WORK/nowhere, or point the link c: at the folder that holds the drive (ln -sfn FOLDER c:)"

# The editor's run-time error report on a terminal: the line follows the
# report repeated on the shell's screen.
mkdir "$WORK/editor"
head -c 50 /dev/zero > "$WORK/editor/MUSTERLY.CFG"
start "cd '$WORK/editor' && '$EDITOR' 2>'$WORK/err'; echo \"ended \$?\"; sleep 60"
wait_text "ended 100"
tmx capture-pane -t main -p | grep -qxF 'Runtime error 100 at 0001:0001.' || fail "editor: the report is not on the shell's screen"
expect_eq "$(cat "$WORK/err")" \
  "musterly-config: MUSTERLY.CFG: MUSTERLY.CFG -> $WORK/editor/MUSTERLY.CFG: the file is cut short: 87 bytes needed at offset 0, 50 there; restore it, or move it away and run musterly-config again for the defaults" \
  "editor: diagnostic line"
# Standard error that cannot take the line. Each run starts with SIGPIPE and
# SIGXFSZ at their defaults, as a shell leaves them; "pipe" is a pipe whose
# reader is gone, "log:N" a log file of N bytes already under `ulimit -f 1`
# (1024 bytes), which must end with the head of the line that fits.
cat >"$WORK/stderr.pl" <<'PERL'
$SIG{PIPE} = $SIG{XFSZ} = 'DEFAULT';
if ($ARGV[0] eq '--closed') {
  shift;
  pipe(my $reader, my $writer) or die "pipe: $!\n";
  close $reader;
  open(STDERR, '>&', $writer) or die "dup: $!\n";
  close $writer;
}
exec { $ARGV[0] } @ARGV or die "exec $ARGV[0]: $!\n";
PERL
LIST_LINE="musterly: MUSTERLY.MSG: TEXT\\MUSTERLY.MSG -> $WORK/stderr-big/TEXT/MUSTERLY.MSG: writing: file too large; make room on the disk (or raise the quota or the file size limit), then run again"
SHORT_LINE="musterly-config: MUSTERLY.CFG: MUSTERLY.CFG -> $WORK/stderr-short/MUSTERLY.CFG: the file is cut short: 87 bytes needed at offset 0, 50 there; restore it, or move it away and run musterly-config again for the defaults"
# Name, where (plain: off a terminal; terminal: in tmux), program, folder
# (no-settings: a board without MUSTERLY.CFG; big: a board whose list is over
# 1024 bytes; short: a MUSTERLY.CFG of 50 bytes), standard error, exit code,
# the failure line.
cases=(
  "musterly, settings missing|plain|$MUSTERLY|no-settings|pipe|1|"
  "musterly, list over the size limit|plain|$MUSTERLY|big|log:0|101|$LIST_LINE"
  "musterly, list over the size limit, log nearly full|plain|$MUSTERLY|big|log:1000|101|$LIST_LINE"
  "musterly, list over the size limit, log full|plain|$MUSTERLY|big|log:1024|101|$LIST_LINE"
  "musterly-config, no terminal|plain|$EDITOR|short|pipe|1|"
  "musterly-config, settings cut short|terminal|$EDITOR|short|pipe|100|"
  "musterly-config, settings cut short, log nearly full|terminal|$EDITOR|short|log:1000|100|$SHORT_LINE"
  "musterly-config, settings cut short, log full|terminal|$EDITOR|short|log:1024|100|$SHORT_LINE"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name where program folder stderr code line <<<"$row"
  dir="$WORK/stderr-$folder"
  rm -rf "$dir"
  case $folder in
    no-settings) "$SAMPLE" "$dir" 3 >/dev/null && rm "$dir/MUSTERLY.CFG" ;;
    big) "$SAMPLE" "$dir" 60 >/dev/null ;;
    short) mkdir "$dir" && head -c 50 /dev/zero >"$dir/MUSTERLY.CFG" ;;
  esac
  if [ "$stderr" = pipe ]; then
    limit='' wrapper="--closed" have=0
  else
    limit='ulimit -f 1;' wrapper='' have=${stderr#log:}
  fi
  head -c "$have" /dev/zero >"$WORK/log"
  run_line="cd '$dir' && ($limit exec perl '$WORK/stderr.pl' $wrapper '$program' 2>>'$WORK/log')"
  rc=0
  if [ "$where" = plain ]; then
    bash -c "$run_line </dev/null >/dev/null" 2>/dev/null || rc=$?
  else
    rm -f "$WORK/rc"
    start "$run_line; echo \$? >'$WORK/rc'; sleep 60"
    wait_line "$WORK/rc"
    rc=$(cat "$WORK/rc")
    tmx kill-server
  fi
  expect_eq "$rc" "$code" "$name: exit code"
  if [ "$stderr" != pipe ]; then
    cmp -s "$WORK/log" <(head -c "$have" /dev/zero; printf '%s\n' "$line" | head -c $((1024 - have))) ||
      fail "$name: the log holds $(tail -c +$((have + 1)) "$WORK/log" | od -c | head -n 3)"
  fi
done
echo "all failure lines as expected"
