#!/usr/bin/env bash
# Installs the build into a staging root (DESTDIR) under /usr/local with
# tools/install: the four programs, their manual pages, their bash completion
# where bash-completion looks, the documents and the examples for unattended
# runs, and the record of the folders it made. Then tools/uninstall removes
# exactly those files, and the folders the installation made where they are
# empty: a file of the sysop's beside them, even in musterly's own doc
# folder, stays, and with it that folder; a folder that was there before the
# installation stays too.
# usage: install_uninstall.sh BUILD SOURCE
set -euo pipefail
BUILD=$1 SOURCE=$2
WORK=$(mktemp -d /tmp/musterly-install-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
root=$WORK/root
mkdir -p "$root/usr/local/share/man/man1"
bash "$SOURCE/tools/install" "$BUILD" /usr/local "$root" >/dev/null

expected=()
for program in musterly musterly-config musterly-view musterly-sample; do
  expected+=("bin/$program" "share/man/man1/$program.1" "share/bash-completion/completions/$program")
done
expected+=(share/doc/musterly/README.md share/doc/musterly/LICENSE share/doc/musterly/CHANGELOG)
made="bin
share/bash-completion
share/bash-completion/completions
share/doc
share/doc/musterly
share/doc/musterly/examples"
expect_eq() { [ "$1" == "$2" ] || fail "$3: expected [$2], got [$1]"; }
expect_eq "$(cat "$root/usr/local/share/doc/musterly/folders-made-by-install")" "$made" "the record of the folders made"
# A second installation over the first keeps the record of what the first made.
bash "$SOURCE/tools/install" "$BUILD" /usr/local "$root" >/dev/null
expect_eq "$(cat "$root/usr/local/share/doc/musterly/folders-made-by-install")" "$made" "the record after a second installation"
expected+=(share/doc/musterly/folders-made-by-install)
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
[ "$(grep -c '^removed ' "$WORK/out")" = $((${#expected[@]} - 1)) ] || fail "uninstall said: $(cat "$WORK/out")"
left() { (cd "$root/usr/local" && find . | sed 's|^\./||' | sort | tr '\n' ' '); }
expect_eq "$(left)" ". bin bin/other-tool share share/doc share/doc/musterly share/doc/musterly/examples share/doc/musterly/examples/my-crontab share/doc/musterly/folders-made-by-install share/man share/man/man1 " "left after uninstall"

rm "$root/usr/local/share/doc/musterly/examples/my-crontab"
bash "$SOURCE/tools/uninstall" "$BUILD" /usr/local "$root" >"$WORK/out"
grep -q "^nothing of musterly is installed" "$WORK/out" || fail "a second uninstall said: $(cat "$WORK/out")"
expect_eq "$(left)" ". bin bin/other-tool share share/man share/man/man1 " "left after the second uninstall"
[ -f "$root/usr/local/bin/other-tool" ] || fail "the sysop's file went"
echo "install and uninstall: ok"
