#!/usr/bin/env bash
# musterly-config on a real terminal: first start in an empty folder, a resize
# below 80x25 and back, an edit and Q with the saved bytes checked, an interrupt
# that saves nothing and leaves the terminal restored on its normal screen,
# Ctrl-\ and SIGUSR1 that do the same with 128 + n, a save that fails with its
# report shown on the shell's screen, and Ctrl-Z from an interactive shell with
# the screen drawn again on fg.
# usage: editor_tmux.sh MUSTERLY_CONFIG
source "$(dirname "$0")/lib.sh"
EDITOR=$(realpath "$1")
mkdir "$WORK/cfg"
run() { start "cd '$WORK/cfg' && echo SHELL-MARKER && '$EDITOR'; echo \$? > '$WORK/rc'; stty -a > '$WORK/stty'; sleep 60"; }

# First start: the notice, the defaults file, then the screen.
run
wait_text "Command (A-Q):"
[ "$(stat -c %s "$WORK/cfg/MUSTERLY.CFG")" = 87 ] || fail "MUSTERLY.CFG is not the 87-byte defaults"
capture "$WORK/screen"
expect_eq "$(cells "$WORK/screen" 1 1 32)" $'MUSTERLY Config v'"$VERSION"$' / 08/02/96\t94\t40' "title"
expect_eq "$(cells "$WORK/screen" 3 1 4)" $'<\t34\t40\nA\t94\t40\n>\t34\t40\n \t37\t40' "menu item A"
expect_eq "$(cells "$WORK/screen" 3 26 12)" $'C:\\TELEGARD\\\t97\t40' "ConfigPath value"
expect_eq "$(tmx display-message -t main -p '#{alternate_on}')" 1 "alternate screen while editing"

# A resize below 80x25 shows the notice; back to 80x25 redraws the screen.
tmx resize-window -t main -x 60 -y 20
wait_text "80x25"
tmx resize-window -t main -x 80 -y 25
wait_text "Command (A-Q):"

# B: a new output file, typed in lower case, stored upper-cased.
tmx send-keys -t main b
wait_text "Enter new output file:"
tmx send-keys -t main -l "test.msg"
tmx send-keys -t main Enter
wait_text "TEST.MSG"
capture "$WORK/screen"
expect_eq "$(cells "$WORK/screen" 4 26 8)" $'TEST.MSG\t97\t40' "OutputFile value"
tmx send-keys -t main q
wait_line "$WORK/rc"
expect_eq "$(cat "$WORK/rc")" 0 "exit code after Q"
expect_eq "$(od -An -tx1 -j71 -N9 "$WORK/cfg/MUSTERLY.CFG" | tr -d ' \n')" "08544553542e4d5347" "saved OutputFile"
expect_eq "$(tmx display-message -t main -p "#{alternate_on},#{cursor_flag}")" "0,1" "normal screen after Q"
tmx kill-server

# Interrupt while typing a path: nothing saved, terminal restored.
rm -f "$WORK/rc"
cp "$WORK/cfg/MUSTERLY.CFG" "$WORK/before.cfg"
run
wait_text "Command (A-Q):"
tmx send-keys -t main a
wait_text "Enter new CONFIG.TG path:"
tmx send-keys -t main -l 'xyz'
tmx send-keys -t main C-c
wait_line "$WORK/stty"
sleep 0.2
expect_eq "$(cat "$WORK/rc")" 255 "exit code after the interrupt"
cmp -s "$WORK/before.cfg" "$WORK/cfg/MUSTERLY.CFG" || fail "the interrupt changed MUSTERLY.CFG"
expect_eq "$(tmx display-message -t main -p '#{alternate_on},#{cursor_flag}')" "0,1" "normal screen, cursor shown"
grep -qE '(^| )icanon( |$)' "$WORK/stty" || fail "terminal left without canonical input"
grep -qE '(^| )echo( |$)' "$WORK/stty" || fail "terminal left without echo"
tmx capture-pane -t main -p | grep -q SHELL-MARKER || fail "the shell's screen did not come back"
tmx capture-pane -t main -p | grep -qx '\^C' || fail "no ^C on the shell's screen"
tmx kill-server

# Ctrl-\ (SIGQUIT) and SIGUSR1: nothing saved, terminal restored, 128 + n.
for how in quit usr1; do
  rm -f "$WORK/rc" "$WORK/stty"
  run
  wait_text "Command (A-Q):"
  tmx send-keys -t main n
  wait_text "Clear Screen MCI     : Y"
  if [ "$how" = quit ]; then
    tmx send-keys -t main 'C-\'
    want=131
  else
    # The editor is the one child of the shell that runs the command line.
    kill -USR1 "$(ps -o pid= --ppid "$(tmx display-message -t main -p '#{pane_pid}')" | head -n 1)"
    want=138
  fi
  wait_line "$WORK/stty"
  sleep 0.2
  expect_eq "$(cat "$WORK/rc")" "$want" "exit code after $how"
  cmp -s "$WORK/before.cfg" "$WORK/cfg/MUSTERLY.CFG" || fail "$how changed MUSTERLY.CFG"
  expect_eq "$(tmx display-message -t main -p '#{alternate_on},#{cursor_flag}')" "0,1" "normal screen after $how"
  grep -qE '(^| )icanon( |$)' "$WORK/stty" || fail "$how left the terminal without canonical input"
  grep -qE '(^| )echo( |$)' "$WORK/stty" || fail "$how left the terminal without echo"
  tmx kill-server
done

# MUSTERLY.CFG gone before Q: the report stays on the shell's screen.
rm -f "$WORK/rc"
run
wait_text "Command (A-Q):"
mv "$WORK/cfg/MUSTERLY.CFG" "$WORK/gone.cfg"
tmx send-keys -t main q
wait_line "$WORK/rc"
sleep 0.2
expect_eq "$(cat "$WORK/rc")" 2 "exit code of a failed save"
expect_eq "$(tmx display-message -t main -p '#{alternate_on}')" 0 "normal screen after a failed save"
tmx capture-pane -t main -p | grep -qx 'Runtime error 002 at 0001:0004\.' || fail "no report on the shell's screen"
tmx kill-server
mv "$WORK/gone.cfg" "$WORK/cfg/MUSTERLY.CFG"

# Ctrl-Z from an interactive shell: stopped with the terminal restored, and
# the whole screen drawn again on fg.
start "cd '$WORK/cfg' && PS1='shell$ ' exec bash --norc --noprofile -i"
wait_text 'shell$'
tmx send-keys -t main -l "'$EDITOR'"
tmx send-keys -t main Enter
wait_text "Command (A-Q):"
tmx send-keys -t main C-z
wait_text "Stopped"
expect_eq "$(tmx display-message -t main -p '#{alternate_on},#{cursor_flag}')" "0,1" "normal screen while stopped"
tmx send-keys -t main -l "fg"
tmx send-keys -t main Enter
wait_text "Command (A-Q):"
expect_eq "$(tmx display-message -t main -p '#{alternate_on}')" 1 "alternate screen after fg"
capture "$WORK/screen"
expect_eq "$(cells "$WORK/screen" 1 1 32)" $'MUSTERLY Config v'"$VERSION"$' / 08/02/96\t94\t40' "title after fg"
expect_eq "$(cells "$WORK/screen" 4 26 8)" $'TEST.MSG\t97\t40' "values after fg"
tmx send-keys -t main q
for _ in $(seq 100); do [ "$(tmx display-message -t main -p '#{alternate_on}')" = 0 ] && break; sleep 0.1; done
expect_eq "$(tmx display-message -t main -p '#{alternate_on},#{cursor_flag}')" "0,1" "normal screen after Q"
echo "editor on a terminal: ok"
