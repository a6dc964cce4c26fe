#!/usr/bin/env bash
# musterly's start-up alone, against its floor: the empty board of bench/run.sh.
#
#   bench/startup.sh [BUILD_DIR]      (default ./build; nothing is built here)
#
# The floor (bench/floor.c) and musterly run in turn on an empty board in
# /dev/shm, the order shuffled each round by build/bench/rounds; the figure
# is the median of the per-round differences musterly - floor. Then the
# system calls of one run of each (strace -f -c, every process counted), the
# list already there as on every run but a board's first. The floor's own
# work over true, a program that does nothing, shows how busy the machine was.
# STARTUP_ROUNDS (default 201) sets the number of rounds.
# Targets: within 0.1 ms of the floor; at most 100 system calls.
set -euo pipefail

# shellcheck source=tools/build-facts
source "$(dirname "$0")/../tools/build-facts"
BUILD=$(cd "${1:-./build}" && pwd)
MUSTERLY=$(program_path "$BUILD" musterly)
SAMPLE=$(program_path "$BUILD" musterly-sample)
FLOOR=$BUILD/bench/floor
ROUNDS=$BUILD/bench/rounds
need_built "$MUSTERLY" "$SAMPLE" "$FLOOR" "$ROUNDS"
SHM=$(mktemp -d /dev/shm/musterly-startup.XXXXXX)
trap 'rm -rf "$SHM"' EXIT

"$SAMPLE" "$SHM/b0" 0 >/dev/null
(cd "$SHM/b0" && "$MUSTERLY" >/dev/null && cp TEXT/MUSTERLY.MSG "$SHM/musterly.msg" && "$FLOOR")
cmp -s "$SHM/b0/TEXT/MUSTERLY.MSG" "$SHM/musterly.msg" || { echo "the floor's list differs from musterly's" >&2; exit 1; }

"$ROUNDS" "${STARTUP_ROUNDS:-201}" "$SHM/b0" "$SHM/rounds" "$FLOOR" "$MUSTERLY" "true"
awk '$1 != "rss" { print $2 - $1 }' "$SHM/rounds" | sort -n |
  awk '{ d[NR] = $1 } END {
    m = NR % 2 ? d[(NR + 1) / 2] : (d[NR / 2] + d[NR / 2 + 1]) / 2
    printf "start-up on the empty board: musterly - floor = %.3f ms (median of %d per-round differences; target <= 0.1 ms)\n", m / 1000, NR
  }'
# The machine's pace in the same rounds, for reading the figure above: the
# floor's own work over a program that does nothing (true). A busy machine
# stretches both differences alike.
awk '$1 != "rss" { print $1 - $3 }' "$SHM/rounds" | sort -n |
  awk '{ d[NR] = $1 } END {
    m = NR % 2 ? d[(NR + 1) / 2] : (d[NR / 2] + d[NR / 2 + 1]) / 2
    printf "the pace of the machine meanwhile: floor - true = %.3f ms (median; no target)\n", m / 1000
  }'
if command -v strace >/dev/null; then
  for cmd in "$FLOOR" "$MUSTERLY"; do
    calls=$(cd "$SHM/b0" && strace -f -c -o "$SHM/strace" "$cmd" >/dev/null 2>&1 && awk '$NF == "total" { print $4 }' "$SHM/strace")
    echo "system calls on the empty board, $(basename "$cmd"): $calls"
  done
  echo "target: musterly at most 100 system calls (strace -f -c)"
else
  echo "system calls on the empty board: strace not found"
fi
