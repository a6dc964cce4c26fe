# Shared helpers for the end-to-end runs on a real terminal (tmux).
set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The version the programs show: project()'s.
# shellcheck source=../../tools/build-facts
source "$HERE/../../tools/build-facts"
VERSION=$(musterly_version)
SESSION="musterly-e2e-$$-$RANDOM"
WORK=$(mktemp -d /tmp/musterly-e2e-XXXXXX)
export TERM=xterm-256color
# A private tmux server, so nothing of the user's is touched; each start gets
# a server of its own, since a new session on a server that is still shutting
# down fails with "server exited unexpectedly".
SERVER=0
tmx() { tmux -L "$SESSION-$SERVER" -f /dev/null "$@"; }
cleanup() {
  for ((s = 0; s <= SERVER; s++)); do tmux -L "$SESSION-$s" kill-server 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; echo "--- screen:" >&2; tmx capture-pane -t main -p >&2 || true; exit 1; }

# Starts a command line in an 80x25 terminal. It runs under bash, which goes on
# after a child that handled Ctrl-C itself and exited normally.
start() {
  SERVER=$((SERVER + 1))
  printf '%s\n' "$1" > "$WORK/command.sh"
  tmx new-session -d -s main -x 80 -y 25 "bash '$WORK/command.sh'"
}

# Waits until a file exists (up to 20 s).
wait_file() {
  for _ in $(seq 200); do [ -e "$1" ] && return 0; sleep 0.1; done
  fail "timed out waiting for $1"
}

# Waits until a file a shell writes with `>` holds its whole last line: the
# shell makes the file before the command writes to it (up to 20 s).
wait_line() {
  for _ in $(seq 200); do [ -s "$1" ] && [ -z "$(tail -c 1 "$1")" ] && return 0; sleep 0.1; done
  fail "timed out waiting for a line in $1"
}

# Waits until the screen shows a text (up to 20 s).
wait_text() {
  for _ in $(seq 200); do tmx capture-pane -t main -p | grep -qF -- "$1" && return 0; sleep 0.1; done
  fail "timed out waiting for '$1' on the screen"
}

# Captures the screen with its colours into a file.
capture() { tmx capture-pane -t main -p -e > "$1"; }

# The text and colours of a cell range: cells FILE ROW COLUMN LENGTH.
cells() { perl "$HERE/cells.pl" "$@"; }

expect_eq() { [ "$1" == "$2" ] || fail "$3: expected [$2], got [$1]"; }
