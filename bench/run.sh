#!/usr/bin/env bash
# Whole-process benchmark of musterly against its floor.
#
#   bench/run.sh [BUILD_DIR]      (default ./build; nothing is built here)
#
# The floor (bench/floor.c) is the plainest fast C doing the same work:
# reading MUSTERLY.CFG, CONFIG.TG and USERS.DAT, writing the same list bytes
# into a temporary file, flushing it and its folder to disk and renaming it
# over the old list. `cat USERS.DAT > /dev/null` is shown beside it as a
# second reference (it writes nothing).
#
# Boards of 0, 10,000, 200,000 and 1,000,000 generated users in /dev/shm and
# one of 200,000 on disk (under the build dir). For each board the floor's
# list is first checked to be musterly's byte for byte; then build/bench/rounds
# runs floor, musterly and cat once each per round in a new random order and
# the table shows per command the median and the minimum wall time, the
# ratio musterly/floor as the median of the per-round ratios (and the same
# against cat), and the peak resident memory. On the empty board the start-up
# cost is the median per-round difference musterly - floor. Then instructions
# per user record (perf stat where the machine counts instructions, else
# valgrind's cachegrind, from the 10,000 board less the empty one), and last
# musterly on a real 80x25 terminal (tmux) against the same run with its
# output to /dev/null, in alternating rounds.
# ROUNDS_SCALE (default 1) multiplies the number of rounds.
#
# Targets: musterly/floor at most 1.10 at 200,000 and 1,000,000 users in
# /dev/shm, at most 1.15 at 10,000 and on disk; start-up within 0.1 ms of
# the floor's and in at most 100 system calls; peak memory flat and at most
# 4096 KiB; terminal run at most 1.05x the run to /dev/null. Then the editor
# and the viewer on a pseudo-terminal (bytes per key against their targets),
# the viewer's exports against cat of their own output (bench/exports.sh) and
# against the length of their lines (bench/viewer_lines.sh).
set -euo pipefail

# shellcheck source=tools/build-facts
source "$(dirname "$0")/../tools/build-facts"
BUILD=$(cd "${1:-./build}" && pwd)
SCALE=${ROUNDS_SCALE:-1}
MUSTERLY=$(program_path "$BUILD" musterly)
SAMPLE=$(program_path "$BUILD" musterly-sample)
CONFIG=$(program_path "$BUILD" musterly-config)
VIEW=$(program_path "$BUILD" musterly-view)
FLOOR=$BUILD/bench/floor
ROUNDS=$BUILD/bench/rounds

need_built "$MUSTERLY" "$SAMPLE" "$FLOOR" "$ROUNDS"
if [[ ! -d /dev/shm ]]; then
  echo "/dev/shm is not available" >&2
  exit 1
fi

SHM=$(mktemp -d /dev/shm/musterly-bench.XXXXXX)
DISK=$BUILD/bench-disk
TMUX_SOCKET=musterly-bench-$$
cleanup() {
  tmux -L "$TMUX_SOCKET" kill-server 2>/dev/null || true
  rm -rf "$SHM" "$DISK"
}
trap cleanup EXIT

# same_list DIR: musterly's list and the floor's must be the same bytes.
same_list() {
  local dir=$1
  (cd "$dir" && "$MUSTERLY" >/dev/null && cp TEXT/MUSTERLY.MSG "$SHM/musterly.msg" && "$FLOOR") || {
    echo "a run failed in $dir" >&2
    exit 1
  }
  if ! cmp -s "$dir/TEXT/MUSTERLY.MSG" "$SHM/musterly.msg"; then
    echo "the floor's list differs from musterly's in $dir: the floor is no floor" >&2
    exit 1
  fi
}

# Statistics over the rounds file of build/bench/rounds (columns: floor,
# musterly, cat). Prints: floor median, floor min, musterly median, musterly
# min, cat median (ms), median ratio musterly/floor, median ratio
# musterly/cat, median difference musterly - floor (ms), musterly and floor
# peak KiB.
summarize() {
  awk '
    function median(a, n,   i, j, t) {
      for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    function least(a, n,   i, m) { m = a[1]; for (i = 2; i <= n; i++) if (a[i] < m) m = a[i]; return m }
    $1 == "rss" { rssF = $2; rssM = $3; next }
    { n++; f[n] = $1; m[n] = $2; c[n] = $3; r[n] = $2 / $1; rc[n] = $2 / $3; d[n] = $2 - $1 }
    END {
      printf "%.2f %.2f %.2f %.2f %.2f %.3f %.3f %.3f %s %s\n",
        median(f, n) / 1000, least(f, n) / 1000, median(m, n) / 1000, least(m, n) / 1000,
        median(c, n) / 1000, median(r, n), median(rc, n), median(d, n) / 1000, rssM, rssF
    }' "$1"
}

# measure NAME DIR ROUNDS: the rounds of one board, summarized into STATS[NAME].
declare -A STATS
measure() {
  local name=$1 dir=$2 rounds=$(($3 * SCALE))
  same_list "$dir"
  "$ROUNDS" "$rounds" "$dir" "$SHM/rounds.$name" "$FLOOR" "$MUSTERLY" "cat DATA/USERS.DAT"
  STATS[$name]=$(summarize "$SHM/rounds.$name")
}

echo "musterly benchmark, build $BUILD"
echo "generating boards in $SHM and $DISK ..."
SIZES=(0 10000 200000 1000000)
for n in "${SIZES[@]}"; do "$SAMPLE" "$SHM/b$n" "$n" >/dev/null; done
mkdir -p "$DISK"
"$SAMPLE" --force "$DISK/b200000" 200000 >/dev/null

measure 0 "$SHM/b0" 81
measure 10000 "$SHM/b10000" 41
measure 200000 "$SHM/b200000" 25
measure 1000000 "$SHM/b1000000" 11
measure disk "$DISK/b200000" 15

echo
printf "%-13s | %15s | %15s | %8s | %9s %9s | %12s\n" board "floor ms" "musterly ms" "cat ms" "mus/floor" "mus/cat" "peak KiB"
printf "%-13s | %15s | %15s | %8s | %9s %9s | %12s\n" "" "median   min" "median   min" median "median" "median" "mus  floor"
for name in 0 10000 200000 1000000 disk; do
  read -r fMed fMin mMed mMin cMed ratio ratioCat diff rssM rssF <<<"${STATS[$name]}"
  label="$name users"
  if [[ $name == disk ]]; then label="200000 disk"; fi
  printf "%-13s | %7s %7s | %7s %7s | %8s | %9s %9s | %5s %6s\n" "$label" "$fMed" "$fMin" "$mMed" "$mMin" "$cMed" \
    "$ratio" "$ratioCat" "$rssM" "$rssF"
done
read -r _ _ _ _ _ _ _ diff _ _ <<<"${STATS[0]}"
echo "start-up on the empty board: musterly - floor = $diff ms (median of per-round differences; target <= 0.1 ms)"
# System calls of one run on the empty board, every process counted.
if command -v strace >/dev/null; then
  for cmd in "$FLOOR" "$MUSTERLY"; do
    calls=$(cd "$SHM/b0" && strace -f -c -o "$SHM/strace.$$" "$cmd" >/dev/null 2>&1 && awk '$NF == "total" { print $4 }' "$SHM/strace.$$")
    rm -f "$SHM/strace.$$"
    echo "system calls on the empty board, $(basename "$cmd"): $calls"
  done
  echo "target: musterly at most 100 system calls (strace -f -c)"
else
  echo "system calls on the empty board: strace not found"
fi

# Instructions per user record: the 10,000 board less the empty one.
count_instructions() {  # DIR COMMAND: instructions of one run, or nothing
  local dir=$1 cmd=$2
  if [[ $COUNTER == perf ]]; then
    (cd "$dir" && perf stat -x, -e instructions:u "$cmd" 2>&1 >/dev/null) | awk -F, '/instructions/ { print $1 }'
  else
    (cd "$dir" && valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null "$cmd" 2>&1 >/dev/null) |
      awk '/I *refs:/ { gsub(",", "", $NF); print $NF }'
  fi
}
COUNTER=""
if command -v perf >/dev/null && perf stat -x, -e instructions:u true 2>&1 | grep -q '^[0-9]'; then
  COUNTER=perf
elif command -v valgrind >/dev/null; then
  COUNTER=cachegrind
fi
echo
if [[ -n $COUNTER ]]; then
  for cmd in "$FLOOR" "$MUSTERLY"; do
    big=$(count_instructions "$SHM/b10000" "$cmd")
    empty=$(count_instructions "$SHM/b0" "$cmd")
    awk -v name="$(basename "$cmd")" -v big="$big" -v empty="$empty" -v how="$COUNTER" \
      'BEGIN { printf "%-9s %6.0f instructions per user record, %8.0f at start-up (%s)\n", name, (big - empty) / 10000, empty, how }'
  done
else
  echo "instructions per record: neither perf (with an instruction counter) nor valgrind is available"
fi

# musterly on a real terminal: a detached 80x25 tmux session on our own
# socket runs the rounds, musterly's output once to the terminal and once to
# /dev/null in each round.
echo
if command -v tmux >/dev/null; then
  result=$SHM/rounds.terminal
  rounds=$((15 * SCALE))
  tmux -L "$TMUX_SOCKET" -f /dev/null new-session -d -x 80 -y 25 -s bench \
    "'$ROUNDS' $rounds '$SHM/b200000' '$result.tmp' '@$MUSTERLY' '$MUSTERLY' && mv '$result.tmp' '$result'; sleep 60"
  for ((w = 0; w < 1200; w++)); do
    if [[ -s $result ]]; then break; fi
    sleep 0.1
  done
  tmux -L "$TMUX_SOCKET" kill-server 2>/dev/null || true
  if [[ ! -s $result ]]; then
    echo "terminal run did not finish" >&2
    exit 1
  fi
  awk '
    function median(a, n,   i, j, t) {
      for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    $1 == "rss" { next }
    { n++; t[n] = $1; z[n] = $2; r[n] = $1 / $2 }
    END {
      printf "terminal (tmux 80x25), 200000 users: median %.2f ms; output to /dev/null: median %.2f ms; ratio %.3f (median of per-round ratios)\n",
        median(t, n) / 1000, median(z, n) / 1000, median(r, n)
    }' "$result"
else
  echo "tmux not found: terminal run skipped"
fi

echo
echo "targets: mus/floor <= 1.10 at 200000 and 1000000, <= 1.15 at 10000 and on disk;"
echo "         start-up within 0.1 ms of the floor; peak RSS flat, <= 4096 KiB; terminal ratio <= 1.05"

# The editor on a pseudo-terminal: time to the first screen and bytes per key.
if [[ -x $BUILD/bench/editor_pty && -x $CONFIG ]]; then
  echo
  "$BUILD/bench/editor_pty" "$CONFIG" 20
fi

# The viewer on a pseudo-terminal: first screen (target 10 ms), the bytes of a
# line down and up (target 400) and peak memory after End, for the sample list
# and four lists of bad input.
if [[ -x $BUILD/bench/viewer_pty && -x $VIEW ]]; then
  echo
  VIEW_DIR=$(mktemp -d /dev/shm/musterly-view-XXXXXX)
  "$SAMPLE" --edge-cases "$VIEW_DIR/board" >/dev/null
  (cd "$VIEW_DIR/board" && "$MUSTERLY" >/dev/null)
  : > "$VIEW_DIR/empty"
  head -c 10485760 /dev/urandom > "$VIEW_DIR/random-10MB"
  head -c 10485760 /dev/zero | tr '\0' 'A' > "$VIEW_DIR/no-line-ends-10MB"
  seq -f '|14line %g|07 of the list' 100000 | sed 's/$/\r/' > "$VIEW_DIR/lines-100000"
  "$BUILD/bench/viewer_pty" "$VIEW" "$VIEW_DIR/board/TEXT/MUSTERLY.MSG" \
    "$VIEW_DIR/empty" "$VIEW_DIR/random-10MB" "$VIEW_DIR/no-line-ends-10MB" "$VIEW_DIR/lines-100000"
  rm -rf "$VIEW_DIR"
fi

# The exports against copying their own output, and --html's memory.
echo
ROUNDS=$((15 * SCALE)) bash "$(dirname "$0")/exports.sh" "$BUILD"

# The viewer against the length of its lines: 400 MB of list lines and the
# same bytes as one line, each form as a median of per-round ratios (target 2.0).
echo
ROUNDS=$((5 * SCALE)) bash "$(dirname "$0")/viewer_lines.sh" "$BUILD"
