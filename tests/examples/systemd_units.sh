#!/usr/bin/env bash
# The service, timer and path unit of examples/ load without a complaint from
# systemd-analyze verify (unknown keys, bad values, a path unit without a
# path). Skipped without systemd-analyze.
# usage: systemd_units.sh MUSTERLY SOURCE_DIR
set -euo pipefail
ANALYZE=$(command -v systemd-analyze || true)
if [ -z "$ANALYZE" ]; then
  echo "SKIPPED: systemd-analyze is not installed"
  exit 77
fi
WORK=$(mktemp -d /tmp/musterly-units-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
# systemd looks a plain ExecStart= name up in its own folders, where the
# program is only once installed: here it is the build's.
for unit in musterly.service musterly.timer musterly.path; do
  sed "s|^ExecStart=musterly$|ExecStart=$(realpath "$1")|" "$2/examples/$unit" >"$WORK/$unit"
done
cd "$WORK"
rc=0
out=$("$ANALYZE" verify --man=no ./musterly.service ./musterly.timer ./musterly.path 2>&1) || rc=$?
if [ "$rc" != 0 ] || [ -n "$out" ]; then
  echo "FAIL: systemd-analyze verify (exit $rc): $out" >&2
  exit 1
fi
echo "systemd units: ok"
