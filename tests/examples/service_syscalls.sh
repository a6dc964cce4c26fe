#!/usr/bin/env bash
# Every system call musterly makes on the sample board, writing its first
# list and then replacing it, is one that the filter of the example services
# (SystemCallFilter= @system-service, less @resources) lets through: a call
# outside it would fail there with EPERM and the nightly run with it.
# Skipped without strace or systemd-analyze, or where strace may not trace.
# usage: service_syscalls.sh MUSTERLY MUSTERLY_SAMPLE SOURCE_DIR
set -euo pipefail
for tool in strace systemd-analyze; do
  command -v $tool >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done
if [ -n "${MUSTERLY_EMULATOR:-}" ]; then
  echo "SKIPPED: under $MUSTERLY_EMULATOR strace would see the emulator's calls"
  exit 77
fi
MUSTERLY=$(realpath "$1") SAMPLE=$(realpath "$2") SOURCE=$3
WORK=$(mktemp -d /tmp/musterly-syscalls-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
for unit in musterly.service musterly@.service; do
  filter=$(sed -n 's/^SystemCallFilter=//p' "$SOURCE/examples/$unit" | tr '\n' ' ')
  [ "$filter" = "@system-service ~@resources " ] || fail "$unit filters '$filter', not what this test knows"
done
# expand SET: the calls of a set, its sets expanded.
expand() {
  systemd-analyze syscall-filter "$1" | sed -n '2,$p' | sed 's/^ *//; /^#/d; /^$/d' | while read -r name; do
    case $name in @*) expand "$name" ;; *) echo "$name" ;; esac
  done
}
allowed=$(comm -23 <(expand @system-service | sort -u) <(expand @resources | sort -u))

"$SAMPLE" "$WORK/board" >/dev/null
cd "$WORK/board"
strace -f -qq -o "$WORK/trace" true 2>/dev/null || { echo "SKIPPED: strace may not trace here"; exit 77; }
for run in first again; do
  strace -f -qq -o "$WORK/trace.$run" "$MUSTERLY" >"$WORK/out" 2>&1 || fail "musterly ($run) ended with $?: $(cat "$WORK/out")"
done
made=$(cat "$WORK/trace.first" "$WORK/trace.again" |
  sed -E 's/^[0-9]+ +//' | grep -oE '^[a-z_0-9]+\(' | tr -d '(' | sort -u)
outside=$(comm -23 <(echo "$made") <(echo "$allowed"))
[ -z "$outside" ] || fail "musterly calls what the services' filter refuses: $(echo $outside)"
echo "service system calls: ok ($(echo "$made" | wc -l) calls, all let through)"
