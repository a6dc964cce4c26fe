#!/usr/bin/env bash
# The units of examples/ load without a complaint from systemd-analyze verify
# (unknown keys, bad values, a path unit without a path): the user's service,
# timer and path unit, and the system service and timer for a board's own
# user, as an instance. That system service keeps its sandbox: systemd-analyze
# security rates its exposure at most 1.5 (SAFE). Skipped without
# systemd-analyze.
# usage: systemd_units.sh MUSTERLY SOURCE_DIR
set -euo pipefail
ANALYZE=$(command -v systemd-analyze || true)
if [ -z "$ANALYZE" ]; then
  echo "SKIPPED: systemd-analyze is not installed"
  exit 77
fi
WORK=$(mktemp -d /tmp/musterly-units-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# systemd looks a plain ExecStart= name up in its own folders, where the
# program is only once installed: here it is the build's. The system units
# are loaded as the instance for the board's user bbs.
copy() {
  sed "s|^ExecStart=musterly$|ExecStart=$(realpath "$1")|" "$2/examples/$3" >"$WORK/${4:-$3}"
}
for unit in musterly.service musterly.timer musterly.path; do
  copy "$1" "$2" $unit
done
copy "$1" "$2" musterly@.service musterly@bbs.service
copy "$1" "$2" musterly@.timer musterly@bbs.timer
cd "$WORK"
for units in "musterly.service musterly.timer musterly.path" "musterly@bbs.service musterly@bbs.timer"; do
  rc=0
  # shellcheck disable=SC2086
  out=$("$ANALYZE" verify --man=no $(printf './%s ' $units) 2>&1) || rc=$?
  [ "$rc" = 0 ] && [ -z "$out" ] || fail "systemd-analyze verify $units (exit $rc): $out"
done

rc=0
out=$("$ANALYZE" security --offline=true ./musterly@bbs.service 2>&1) || rc=$?
level=$(sed -n 's/^→ Overall exposure level for musterly@bbs\.service: \([0-9.]*\) .*/\1/p' <<<"$out")
[ -n "$level" ] || fail "systemd-analyze security (exit $rc) rated nothing: $out"
awk -v l="$level" 'BEGIN { exit !(l <= 1.5) }' || fail "musterly@bbs.service is exposed $level (above 1.5): $(grep '✗' <<<"$out")"
echo "systemd units: ok (musterly@bbs.service exposure $level)"
