#!/usr/bin/env bash
# The README's Quick start for someone with no board, run as it stands: its
# block of commands, from `musterly-sample --drive` to `musterly-view`, in a
# fresh home on an 80x25 terminal (tmux), Q pressed in the editor and q in the
# viewer. It must end with the sample board's list on the screen, the
# settings in the run folder and the list in the board's text folder.
# usage: quick_start.sh README MUSTERLY_SAMPLE MUSTERLY MUSTERLY_CONFIG MUSTERLY_VIEW
set -euo pipefail
README=$1
shift
command -v tmux >/dev/null || { echo "tmux missing: the Quick start is not walked"; exit 77; }
WORK=$(mktemp -d /tmp/musterly-quick-XXXXXX)
SERVER="musterly-quick-$$"
tmx() { tmux -L "$SERVER" -f /dev/null "$@"; }
trap 'tmx kill-server 2>/dev/null || true; rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; echo "--- screen:" >&2; tmx capture-pane -t main -p >&2 || true; exit 1; }
wait_text() {
  for _ in $(seq 200); do tmx capture-pane -t main -p | grep -qF -- "$1" && return 0; sleep 0.1; done
  fail "timed out waiting for '$1' on the screen"
}

# The block of the Quick start that begins with the sample.
perl -ne 'if (/^```sh$/) { $in = 1; @block = (); next }
          if ($in && /^```$/) { $in = 0; if (grep /musterly-sample --drive/, @block) { print @block; exit } next }
          push @block, $_ if $in;' "$README" >"$WORK/steps.sh"
grep -q '^musterly-view' "$WORK/steps.sh" || fail "no Quick start block from musterly-sample to musterly-view in $README"
mkdir "$WORK/home" "$WORK/bin"
for program in musterly-sample musterly musterly-config musterly-view; do
  ln -s "$(realpath "$1")" "$WORK/bin/$program"
  shift
done
printf 'set -e\n' >"$WORK/run.sh"
cat "$WORK/steps.sh" >>"$WORK/run.sh"
printf 'echo "the steps: done"\nsleep 60\n' >>"$WORK/run.sh"

tmx new-session -d -s main -x 80 -y 25 \
  "env -i HOME='$WORK/home' PATH='$WORK/bin:/usr/bin:/bin' TERM=xterm-256color bash '$WORK/run.sh' 2>&1 || { echo \"the steps: failed with \$?\"; sleep 60; }"
wait_text "Command (A-Q):"
tmx capture-pane -t main -p | grep -qF 'Path to CONFIG.TG  : C:\TELEGARD\' || fail "the editor's A is not the sample's folder"
tmx send-keys -t main Q
wait_text "Complete Listing of Users on The Sample Board"
tmx send-keys -t main End
wait_text "Total of 40 users listed."
tmx send-keys -t main q
wait_text "the steps: "
tmx capture-pane -t main -p | grep -qF "the steps: done" || fail "a step failed"
[ -f "$WORK/home/bbs-list/MUSTERLY.CFG" ] || fail "no MUSTERLY.CFG in the run folder"
[ -f "$WORK/home/dosbox/TELEGARD/TEXT/MUSTERLY.MSG" ] || fail "no list in the board's text folder"
echo "the Quick start: ok"
