#!/usr/bin/env bash
# --help, --version and refused arguments, off a terminal and on one: the
# texts and exit codes, the terminal's modes untouched, and the folders the
# programs run in unchanged byte for byte (no MUSTERLY.CFG created, no list
# rewritten, no board written).
# usage: command_line.sh MUSTERLY MUSTERLY_CONFIG MUSTERLY_SAMPLE
source "$(dirname "$0")/lib.sh"
MUSTERLY=$(realpath "$1") CONFIG=$(realpath "$2") SAMPLE=$(realpath "$3")
"$SAMPLE" --edge-cases "$WORK/board" >/dev/null
(cd "$WORK/board" && "$MUSTERLY" >/dev/null) || fail "the first list was not written"
mkdir "$WORK/empty"

# Every file and folder with its size, mode, time and content.
snapshot() {
  (cd "$WORK" && find board empty -printf '%p %s %m %T@\n' | sort && find board empty -type f -exec sha256sum {} + | sort)
}
before=$(snapshot)

# Program, folder, argument, exit code, standard output.
cases=(
  "$MUSTERLY|board|--help|0|Usage: musterly [OPTION]"
  "$MUSTERLY|board|-h|0|Usage: musterly [OPTION]"
  "$MUSTERLY|board|--version|0|musterly $VERSION"
  "$MUSTERLY|board|-V|0|musterly $VERSION"
  "$MUSTERLY|board|--bogus|2|"
  "$MUSTERLY|board|users.dat|2|"
  "$CONFIG|empty|--help|0|Usage: musterly-config [OPTION]"
  "$CONFIG|empty|-V|0|musterly-config $VERSION"
  "$CONFIG|empty|--version|0|musterly-config $VERSION"
  "$CONFIG|empty|-q|2|"
  "$CONFIG|empty|MUSTERLY.CFG|2|"
  "$SAMPLE|empty|--version|0|musterly-sample $VERSION"
  "$SAMPLE|empty|-h|0|Usage: musterly-sample [--force] [--edge-cases] [--drive] DIR [N]"
)

# Off a terminal: the texts on their streams.
for row in "${cases[@]}"; do
  IFS='|' read -r program folder argument code output <<<"$row"
  name=$(basename "$program")
  rc=0
  (cd "$WORK/$folder" && "$program" "$argument" </dev/null >"$WORK/out" 2>"$WORK/err") || rc=$?
  expect_eq "$rc" "$code" "$name $argument: exit code"
  if [ "$code" = 0 ]; then
    expect_eq "$(head -n 1 "$WORK/out")" "$output" "$name $argument: first line"
    case $argument in
      -h | --help) tail -n 1 "$WORK/out" | grep -q '^Report bugs to: .*@' || fail "$name $argument: no line for bug reports" ;;
      *) grep -q '^Copyright (C) ' "$WORK/out" && grep -q '^License ' "$WORK/out" || fail "$name $argument: no copyright or licence" ;;
    esac
    [ -s "$WORK/err" ] && fail "$name $argument: wrote to standard error"
  else
    [ -s "$WORK/out" ] && fail "$name $argument: wrote to standard output"
    expect_eq "$(wc -l <"$WORK/err")" 1 "$name $argument: lines on standard error"
    grep -qF -- "'$argument'" "$WORK/err" || fail "$name $argument: the message does not name it"
    grep -qF -- "$name --help" "$WORK/err" || fail "$name $argument: no pointer to --help"
  fi
done
# A standard error that cannot take the refusal (a pipe whose reader is gone,
# SIGPIPE at its default) keeps the exit code 2.
for program in "$MUSTERLY" "$CONFIG"; do
  rc=0
  perl -e '$SIG{PIPE} = "DEFAULT"; pipe(my $r, my $w) or die; close $r; open(STDERR, ">&", $w) or die; exec @ARGV' \
    "$program" --bogus </dev/null >/dev/null || rc=$?
  expect_eq "$rc" 2 "$(basename "$program") --bogus with a closed standard error: exit code"
done
"$SAMPLE" "$WORK/new" --help >/dev/null && "$SAMPLE" "$WORK/new" -x 2>/dev/null && fail "musterly-sample took -x"
[ -e "$WORK/new" ] && fail "musterly-sample wrote a board for --help or -x"
expect_eq "$(snapshot)" "$before" "folders after the runs off a terminal"

# On a terminal: the same runs, with the terminal's settings kept around each.
script="$WORK/on_terminal.sh"
: >"$script"
for row in "${cases[@]}"; do
  IFS='|' read -r program folder argument code output <<<"$row"
  printf "cd '%s'; stty -g >>'%s/stty'; '%s' '%s'; echo \$? >>'%s/codes'; stty -g >>'%s/stty'\n" \
    "$WORK/$folder" "$WORK" "$program" "$argument" "$WORK" "$WORK" >>"$script"
done
echo "touch '$WORK/done'; sleep 60" >>"$script"
start "bash '$script'"
wait_file "$WORK/done"
expected=$(for row in "${cases[@]}"; do IFS='|' read -r _ _ _ code _ <<<"$row"; echo "$code"; done)
expect_eq "$(cat "$WORK/codes")" "$expected" "exit codes on a terminal"
expect_eq "$(sort -u "$WORK/stty" | wc -l)" 1 "terminal settings before and after each run"
wait_text "musterly-sample $VERSION"
expect_eq "$(snapshot)" "$before" "folders after the runs on a terminal"
echo "command line: ok"
