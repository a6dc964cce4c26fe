#!/usr/bin/env bash
# musterly-view's exports against copying their own output: --ansi,
# --ansi --cp437 and --html of the lists of generated boards of 200,000 and
# 1,000,000 users, each against `cat` of the very bytes it writes, both into a
# file in /dev/shm. build/bench/rounds runs the two once per round in a new
# random order; the ratio is the median of the per-round ratios. Then the
# peak memory of each form on the 1,000,000-user list (/usr/bin/time -v, else
# the runner's own count).
#
#   bench/exports.sh [BUILD_DIR]      (default ./build; nothing is built here)
#
# ROUNDS (default 15) sets the rounds, USERS (default "200000 1000000") the boards.
# Targets: every form at most 2.0x its copy at 200,000 users (and at
# 1,000,000, which shows the cost staying linear in the list's size); --html
# of the 1,000,000-user list in at most 24 MB (24,576 KiB) of peak memory.
set -euo pipefail

# shellcheck source=tools/build-facts
source "$(dirname "$0")/../tools/build-facts"
BUILD=$(cd "${1:-./build}" && pwd)
ROUNDS=${ROUNDS:-15}
VIEW=$(program_path "$BUILD" musterly-view)
MUSTERLY=$(program_path "$BUILD" musterly)
SAMPLE=$(program_path "$BUILD" musterly-sample)
RUNNER=$BUILD/bench/rounds
need_built "$VIEW" "$MUSTERLY" "$SAMPLE" "$RUNNER"

WORK=$(mktemp -d /dev/shm/musterly-exports.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
case "$WORK$VIEW" in *' '*) echo "no spaces in the paths, please: $WORK $VIEW" >&2; exit 1 ;; esac

median_ratio() {  # ROUNDS-FILE: medians of the two columns (ms) and of their per-round ratio
  awk '
    function median(a, n,   i, j, t) {
      for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    $1 == "rss" { rss = $2; next }
    { n++; v[n] = $1; c[n] = $2; r[n] = $1 / $2 }
    END { printf "%.2f %.2f %.3f %s\n", median(v, n) / 1000, median(c, n) / 1000, median(r, n), rss }' "$1"
}

echo "musterly-view exports against cat of their own output (both into a file in /dev/shm), $ROUNDS rounds"
printf "%-9s %-15s | %10s | %10s | %11s | %8s\n" users form "view ms" "cat ms" "view/cat" "peak KiB"
printf "%-9s %-15s | %10s | %10s | %11s | %8s\n" "" "" median median "median" ""
for users in ${USERS:-200000 1000000}; do
  "$SAMPLE" "$WORK/b$users" "$users" >/dev/null
  (cd "$WORK/b$users" && "$MUSTERLY" >/dev/null)
  list=$WORK/b$users/TEXT/MUSTERLY.MSG
  for form in --ansi "--ansi --cp437" --html; do
    name=$(echo "$form" | tr -d ' -')
    "$VIEW" $form "$list" > "$WORK/$name.out"
    "$RUNNER" "$ROUNDS" "$WORK" "$WORK/rounds" "$VIEW $form $list >$WORK/view.out" "cat $WORK/$name.out >$WORK/cat.out"
    cmp -s "$WORK/view.out" "$WORK/$name.out" || { echo "the $form output changed between runs" >&2; exit 1; }
    read -r view copy ratio rss <<<"$(median_ratio "$WORK/rounds")"
    if [[ -x /usr/bin/time ]]; then
      rss=$(/usr/bin/time -v "$VIEW" $form "$list" 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ { print $2 }')
    fi
    printf "%-9s %-15s | %10s | %10s | %11s | %8s\n" "$users" "$form" "$view" "$copy" "$ratio" "$rss"
    rm -f "$WORK/$name.out" "$WORK/view.out" "$WORK/cat.out"
  done
  rm -rf "$WORK/b$users"
done
echo "targets: view/cat <= 2.0 for every form; --html of 1000000 users <= 24576 KiB peak"
