#!/usr/bin/env bash
# tools/install-test-deps on a machine that has none of the tools the tests
# run (a PATH of stubs): on Debian or Ubuntu it installs them with apt-get,
# through sudo when not root; without sudo, without apt-get or when told not
# to, it installs nothing and says what is missing in one line.
# usage: install_test_deps.sh SOURCE
set -euo pipefail
SCRIPT=$1/tools/install-test-deps
WORK=$(mktemp -d /tmp/musterly-deps-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# stubs UID WITH...: a PATH folder with bash and env, an id that answers UID,
# and the stubs named (apt-get, sudo; refusing-sudo: a sudo that gives no
# rights), each writing its command line to the log.
stubs() {
  local bin=$WORK/bin-$RANDOM
  mkdir "$bin"
  ln -s "$(command -v bash)" "$bin/bash"
  ln -s "$(command -v env)" "$bin/env"
  printf '#!%s\necho %s\n' "$(command -v bash)" "$1" >"$bin/id"
  shift
  for stub in "$@"; do
    local then=
    [ "$stub" = sudo ] && then='exec "$@"'
    [ "$stub" = refusing-sudo ] && stub=sudo then='echo "x is not in the sudoers file." >&2; exit 1'
    printf '#!%s\necho "%s $*" >>"%s/log"\n%s\n' "$(command -v bash)" "$stub" "$WORK" "$then" >"$bin/$stub"
  done
  chmod +x "$bin"/*
  echo "$bin"
}
run() {
  : >"$WORK/log"
  env -i PATH="$1" ${2:+MUSTERLY_INSTALL_DEPS=$2} "$(command -v bash)" "$SCRIPT" >"$WORK/out" 2>&1 || fail "exit status $?: $(cat "$WORK/out")"
}
tools='cmake g\+\+ make tmux perl groff-base .*chromium fonts-dejavu-core'

run "$(stubs 1000 apt-get sudo)"
grep -qx "sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq" "$WORK/log" &&
  grep -qE "^sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $tools" "$WORK/log" &&
  [ "$(grep -c '^apt-get install' "$WORK/log")" = 1 ] || fail "not root, with sudo: $(cat "$WORK/log")"

run "$(stubs 0 apt-get sudo)"
grep -q "^sudo" "$WORK/log" && fail "root went through sudo: $(cat "$WORK/log")"
grep -qE "^apt-get install -y -qq --no-install-recommends $tools" "$WORK/log" || fail "root: $(cat "$WORK/log")"

for row in "1000 apt-get|yes|no sudo" "0 apt-get sudo|no|missing for the tests" "0 sudo|yes|no apt-get"; do
  IFS='|' read -r setup told said <<<"$row"
  run "$(stubs $setup)" "$told"
  [ -s "$WORK/log" ] && fail "[$setup, $told] installed: $(cat "$WORK/log")"
  [ "$(wc -l <"$WORK/out")" = 1 ] && grep -qF "$said" "$WORK/out" && grep -qE "$tools" "$WORK/out" ||
    fail "[$setup, $told] said: $(cat "$WORK/out")"
done
# sudo without the rights: the line to ask an administrator for.
run "$(stubs 1000 apt-get refusing-sudo)"
grep -qE "ask an administrator to run as root: apt-get update && apt-get install --no-install-recommends $tools" "$WORK/out" ||
  fail "sudo without rights said: $(cat "$WORK/out")"
echo "install-test-deps: ok"
