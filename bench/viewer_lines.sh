#!/usr/bin/env bash
# musterly-view against the length of its lines: --ansi, --ansi --cp437 and
# --html on 400 MB of musterly's own list lines and on the very same bytes with
# their line ends taken out, one line of 400 MB (which wraps at column 80 into
# about as many rows).
#
#   bench/viewer_lines.sh [BUILD_DIR]      (default ./build; nothing is built here)
#
# The list is that of a generated board of 100,000 users, repeated to the size.
# For each form build/bench/rounds runs both commands once per round, in a new
# random order every round, standard output to /dev/null; the ratio is the
# median of the per-round ratios one-line / lines. The files live in a folder
# under $TMPDIR (else /tmp) and are removed at the end.
# SIZE_MB (default 400) sets the size, ROUNDS (default 5) the rounds.
#
# Target: one-line / lines at most 2.0 in every form.
set -euo pipefail

# shellcheck source=tools/build-facts
source "$(dirname "$0")/../tools/build-facts"
BUILD=$(cd "${1:-./build}" && pwd)
SIZE_MB=${SIZE_MB:-400}
ROUNDS=${ROUNDS:-5}
VIEW=$(program_path "$BUILD" musterly-view)
MUSTERLY=$(program_path "$BUILD" musterly)
SAMPLE=$(program_path "$BUILD" musterly-sample)
RUNNER=$BUILD/bench/rounds
need_built "$VIEW" "$MUSTERLY" "$SAMPLE" "$RUNNER"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/musterly-view-lines.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
# The runner splits a command at its spaces.
case "$WORK$VIEW" in *' '*) echo "no spaces in the paths, please: $WORK $VIEW" >&2; exit 1 ;; esac

"$SAMPLE" "$WORK/board" 100000 >/dev/null
(cd "$WORK/board" && "$MUSTERLY" >/dev/null)
list=$WORK/board/TEXT/MUSTERLY.MSG
want=$((SIZE_MB * 1000000))
: > "$WORK/lines.msg"
while (($(stat -c %s "$WORK/lines.msg") < want)); do cat "$list" >> "$WORK/lines.msg"; done
truncate -s "$want" "$WORK/lines.msg"
tr -d '\r\n' < "$WORK/lines.msg" > "$WORK/one-line.msg"
rm -rf "$WORK/board"

echo "musterly-view: ${SIZE_MB} MB of list lines against the same bytes as one line, $ROUNDS rounds"
printf "%-15s | %12s | %12s | %15s\n" form "lines ms" "one-line ms" "one-line/lines"
printf "%-15s | %12s | %12s | %15s\n" "" median median "median ratio"
for form in --ansi "--ansi --cp437" --html; do
  out=$WORK/rounds
  "$RUNNER" "$ROUNDS" "$WORK" "$out" "$VIEW $form $WORK/lines.msg" "$VIEW $form $WORK/one-line.msg"
  awk -v form="$form" '
    function median(a, n,   i, j, t) {
      for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    $1 == "rss" { next }
    { n++; l[n] = $1; o[n] = $2; r[n] = $2 / $1 }
    END { printf "%-15s | %12.0f | %12.0f | %15.3f\n", form, median(l, n) / 1000, median(o, n) / 1000, median(r, n) }' "$out"
done
echo "target: one-line/lines <= 2.0 in every form"
