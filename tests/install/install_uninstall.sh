#!/usr/bin/env bash
# Installs the build into a staging root (DESTDIR) under /usr/local: the four
# programs, their manual pages, their bash completion where bash-completion
# looks, the documents and the examples for unattended runs. Then
# tools/uninstall removes exactly those: a file of the sysop's beside them,
# even in musterly's own doc folder, stays, and with it that folder.
# usage: install_uninstall.sh BUILD SOURCE
set -euo pipefail
BUILD=$1 SOURCE=$2
WORK=$(mktemp -d /tmp/musterly-install-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
root=$WORK/root
DESTDIR=$root cmake --install "$BUILD" --prefix /usr/local >/dev/null

expected=()
for program in musterly musterly-config musterly-view musterly-sample; do
  expected+=("bin/$program" "share/man/man1/$program.1" "share/bash-completion/completions/$program")
done
expected+=(share/doc/musterly/README.md share/doc/musterly/LICENSE share/doc/musterly/CHANGELOG)
for example in musterly.cron musterly.service musterly.timer musterly.path musterly@.service musterly@.timer; do
  expected+=("share/doc/musterly/examples/$example")
  cmp -s "$SOURCE/examples/$example" "$root/usr/local/share/doc/musterly/examples/$example" || fail "$example is not installed as it is"
done
installed=$(cd "$root/usr/local" && find . -type f | sed 's|^\./||' | sort)
expect=$(printf '%s\n' "${expected[@]}" | sort)
[ "$installed" = "$expect" ] || fail "installed files differ: $(diff <(echo "$expect") <(echo "$installed") || true)"
for program in musterly musterly-config musterly-view musterly-sample; do
  [ -x "$root/usr/local/bin/$program" ] || fail "$program is not executable"
done

# The sysop's own files, one in a shared folder and one in musterly's.
echo "mine" >"$root/usr/local/bin/other-tool"
echo "mine" >"$root/usr/local/share/doc/musterly/examples/my-crontab"
bash "$SOURCE/tools/uninstall" "$BUILD" /usr/local "$root" >"$WORK/out"
[ "$(grep -c '^removed ' "$WORK/out")" = ${#expected[@]} ] || fail "uninstall said: $(cat "$WORK/out")"
left=$(cd "$root/usr/local" && find . -type f | sed 's|^\./||' | sort)
[ "$left" = "$(printf 'bin/other-tool\nshare/doc/musterly/examples/my-crontab')" ] || fail "left after uninstall: $left"
rm "$root/usr/local/share/doc/musterly/examples/my-crontab"
bash "$SOURCE/tools/uninstall" "$BUILD" /usr/local "$root" >"$WORK/out"
grep -q "^nothing of musterly is installed" "$WORK/out" || fail "a second uninstall said: $(cat "$WORK/out")"
[ -e "$root/usr/local/share/doc/musterly" ] && fail "musterly's doc folder stays when empty"
[ -f "$root/usr/local/bin/other-tool" ] || fail "the sysop's file went"
echo "install and uninstall: ok"
