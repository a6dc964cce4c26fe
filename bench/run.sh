#!/usr/bin/env bash
# Whole-process benchmark of musterly against `cat USERS.DAT > /dev/null`.
#
#   bench/run.sh [BUILD_DIR]      (default ./build; nothing is built here)
#
# Boards of 10,000, 200,000 and 1,000,000 generated users are written to
# /dev/shm with musterly-sample. For each size it prints the best of RUNS runs
# of musterly (stdout to /dev/null) and of cat, their ratio, the growth of the
# time per user from one size to the next (1.00 = linear), musterly's peak
# resident memory, and the best time of the same board on disk (a folder under
# the build dir). Last, musterly on a real 80x25 terminal (tmux) against its
# time with stdout to /dev/null.
# RUNS (default 5) and SIZES (default "10000 200000 1000000") may be set in
# the environment.
# Targets: at 200,000 users at most 2x cat (1.5x aim), linear growth, peak
# memory under 8 MB, terminal run at most 1.2x the non-terminal run.
set -euo pipefail

BUILD=$(cd "${1:-./build}" && pwd)
RUNS=${RUNS:-5}
read -r -a SIZES <<<"${SIZES:-10000 200000 1000000}"
MUSTERLY=$BUILD/src/generator/musterly
SAMPLE=$BUILD/tools/musterly-sample

for tool in "$MUSTERLY" "$SAMPLE"; do
  if [[ ! -x $tool ]]; then
    echo "missing $tool: build first (cmake --build $BUILD)" >&2
    exit 1
  fi
done
if [[ ! -d /dev/shm ]]; then
  echo "/dev/shm is not available" >&2
  exit 1
fi

SHM=$(mktemp -d /dev/shm/musterly-bench.XXXXXX)
DISK=$BUILD/bench-disk
TMUX_SOCKET=musterly-bench-$$
cleanup() {
  for ((i = 0; i < RUNS; i++)); do tmux -L "$TMUX_SOCKET-$i" kill-server 2>/dev/null || true; done
  rm -rf "$SHM" "$DISK"
}
trap cleanup EXIT

now() { echo "${EPOCHREALTIME/./}"; }  # microseconds

# run_in DIR COMMAND...: runs the command in DIR, output to /dev/null; stops the benchmark when it fails.
run_in() {
  local dir=$1 rc=0
  shift
  (cd "$dir" && exec "$@" >/dev/null) || rc=$?
  if ((rc != 0)); then
    echo "command failed with exit code $rc: $*" >&2
    exit 1
  fi
}

# best_pair DIR: the best wall times in microseconds, "MUSTERLY CAT", of RUNS
# runs each of musterly in DIR and of `cat DATA/USERS.DAT > /dev/null`. The two
# take turns, so a slow spell of the machine falls on both alike.
best_pair() {
  local dir=$1 bestM=0 bestC=0 start took
  for ((i = 0; i < RUNS; i++)); do
    start=$(now)
    run_in "$dir" "$MUSTERLY"
    took=$(($(now) - start))
    if ((bestM == 0 || took < bestM)); then bestM=$took; fi
    start=$(now)
    run_in "$dir/DATA" cat USERS.DAT
    took=$(($(now) - start))
    if ((bestC == 0 || took < bestC)); then bestC=$took; fi
  done
  echo "$bestM $bestC"
}

# peak_kb DIR: musterly's maximum resident set size in KiB.
peak_kb() {
  local dir=$1
  if [[ -x /usr/bin/time ]]; then
    (cd "$dir" && /usr/bin/time -v "$MUSTERLY" 2>&1 >/dev/null) | awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }'
  else
    echo "n/a"  # needs GNU time (/usr/bin/time -v)
  fi
}

ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

echo "musterly benchmark: best of $RUNS runs, build $BUILD"
echo "generating boards in $SHM ..."
declare -A TIME_M TIME_C PEAK TIME_D TIME_DC
for n in "${SIZES[@]}"; do
  "$SAMPLE" "$SHM/b$n" "$n"
done

for n in "${SIZES[@]}"; do
  board=$SHM/b$n
  read -r TIME_M[$n] TIME_C[$n] < <(best_pair "$board")
  PEAK[$n]=$(peak_kb "$board")
done

# The same boards on disk (first run warms the page cache for USERS.DAT; the
# list file is written and flushed to the disk on every run).
mkdir -p "$DISK"
for n in "${SIZES[@]}"; do
  "$SAMPLE" "$DISK/b$n" "$n"
  read -r TIME_D[$n] TIME_DC[$n] < <(best_pair "$DISK/b$n")
  rm -rf "$DISK/b$n"
done

echo
printf "%10s %10s %10s %8s %9s %10s | %10s %10s %8s\n" users musterly cat ratio growth "peak RSS" "disk: mus" cat ratio
printf "%10s %10s %10s %8s %9s %10s | %10s %10s %8s\n" "" "ms" "ms" "m/cat" "per user" "KiB" "ms" "ms" "m/cat"
prev=""
for n in "${SIZES[@]}"; do
  growth="-"
  if [[ -n $prev ]]; then
    # Time per user at this size against the previous size (1.00 = linear).
    growth=$(awk -v t1="${TIME_M[$prev]}" -v n1="$prev" -v t2="${TIME_M[$n]}" -v n2="$n" \
      'BEGIN { printf "%.2f", (t2 / n2) / (t1 / n1) }')
  fi
  printf "%10d %10s %10s %8s %9s %10s | %10s %10s %8s\n" "$n" "$(ms "${TIME_M[$n]}")" "$(ms "${TIME_C[$n]}")" \
    "$(ratio "${TIME_M[$n]}" "${TIME_C[$n]}")" "$growth" "${PEAK[$n]}" \
    "$(ms "${TIME_D[$n]}")" "$(ms "${TIME_DC[$n]}")" "$(ratio "${TIME_D[$n]}" "${TIME_DC[$n]}")"
  prev=$n
done

# musterly on a real terminal: a detached tmux session of 80x25 on our own socket.
TERM_SIZE=200000
for n in "${SIZES[@]}"; do if ((n == 200000)); then TERM_SIZE=$n; fi; done
if [[ -z ${TIME_M[$TERM_SIZE]:-} ]]; then TERM_SIZE=${SIZES[-1]}; fi
echo
if command -v tmux >/dev/null; then
  board=$SHM/b$TERM_SIZE
  result=$SHM/terminal.time
  runner=$SHM/terminal-run.sh
  # Runs inside the terminal: times musterly there and hands the figure back.
  cat >"$runner" <<EOF
cd '$board' || exit 1
start=\${EPOCHREALTIME/./}
'$MUSTERLY'
rc=\$?
end=\${EPOCHREALTIME/./}
echo "\$((end - start)) \$rc" > '$result.tmp'
mv '$result.tmp' '$result'
EOF
  best=0
  for ((i = 0; i < RUNS; i++)); do
    rm -f "$result"
    # A server of its own for each run: a new session on a server that is
    # still shutting down fails with "server exited unexpectedly".
    tmux -L "$TMUX_SOCKET-$i" -f /dev/null new-session -d -x 80 -y 25 -s bench "bash '$runner'; sleep 60"
    for ((w = 0; w < 600; w++)); do
      if [[ -s $result ]]; then break; fi
      sleep 0.1
    done
    if [[ ! -s $result ]]; then
      echo "terminal run did not finish" >&2
      exit 1
    fi
    read -r took rc <"$result"
    if ((rc != 0)); then
      echo "terminal run ended with exit code $rc" >&2
      exit 1
    fi
    if ((best == 0 || took < best)); then best=$took; fi
    tmux -L "$TMUX_SOCKET-$i" kill-server 2>/dev/null || true
  done
  printf "terminal (tmux 80x25), %d users: %s ms; stdout to /dev/null: %s ms; ratio %s (target <= 1.20)\n" \
    "$TERM_SIZE" "$(ms "$best")" "$(ms "${TIME_M[$TERM_SIZE]}")" "$(ratio "$best" "${TIME_M[$TERM_SIZE]}")"
else
  echo "tmux not found: terminal run skipped"
fi

echo
echo "targets: at 200000 users ratio <= 2.00 (aim 1.50); growth ~1.00; peak RSS < 8192 KiB"

# The editor on a pseudo-terminal: time to the first screen and bytes per key.
if [[ -x $BUILD/bench/editor_pty && -x $BUILD/src/editor/musterly-config ]]; then
  echo
  "$BUILD/bench/editor_pty" "$BUILD/src/editor/musterly-config" 20
fi

# The viewer on a pseudo-terminal: first screen (target 10 ms) and peak memory
# after End, for the sample list and four lists of bad input.
if [[ -x $BUILD/bench/viewer_pty && -x $BUILD/src/viewer/musterly-view ]]; then
  echo
  VIEW_DIR=$(mktemp -d /dev/shm/musterly-view-XXXXXX)
  "$SAMPLE" "$VIEW_DIR/board" >/dev/null
  (cd "$VIEW_DIR/board" && "$MUSTERLY" >/dev/null)
  : > "$VIEW_DIR/empty"
  head -c 10485760 /dev/urandom > "$VIEW_DIR/random-10MB"
  head -c 10485760 /dev/zero | tr '\0' 'A' > "$VIEW_DIR/no-line-ends-10MB"
  seq -f '|14line %g|07 of the list' 100000 | sed 's/$/\r/' > "$VIEW_DIR/lines-100000"
  "$BUILD/bench/viewer_pty" "$BUILD/src/viewer/musterly-view" "$VIEW_DIR/board/TEXT/MUSTERLY.MSG" \
    "$VIEW_DIR/empty" "$VIEW_DIR/random-10MB" "$VIEW_DIR/no-line-ends-10MB" "$VIEW_DIR/lines-100000"
  echo "target: first screen within 10 ms for every list"
  rm -rf "$VIEW_DIR"
fi
