#!/usr/bin/env bash
# The crontab lines of examples/musterly.cron, which the README shows word for
# word, run as cron runs them (sh -c, HOME set, the file's PATH) for a sysop
# whose ~/bbs-list is the quick start's folder: silent when all is well (the
# list rebuilt, the web page in ~/public_html), and when something fails a
# mail of lines that say what, never an empty line.
# usage: cron_recipes.sh MUSTERLY MUSTERLY_VIEW MUSTERLY_SAMPLE SOURCE_DIR
set -euo pipefail
WORK=$(mktemp -d /tmp/musterly-cron-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
mkdir "$WORK/bin"
ln -s "$(realpath "$1")" "$WORK/bin/musterly"
ln -s "$(realpath "$2")" "$WORK/bin/musterly-view"
SAMPLE=$(realpath "$3") SOURCE=$4
CRON=$SOURCE/examples/musterly.cron

path=$(sed -n 's/^PATH=//p' "$CRON")
mapfile -t entries < <(grep -E '^[0-9*]' "$CRON")
[ ${#entries[@]} = 2 ] || fail "expected two crontab entries, found ${#entries[@]}"
for entry in "${entries[@]}"; do
  grep -qxF -- "$entry" "$SOURCE/README.md" || fail "the README does not give the line as the example has it: $entry"
done
# run N: the command of entry N as cron starts it; its mail in $WORK/mail.
run() {
  local command
  command=$(sed -E 's/^([^ ]+ +){5}//' <<<"${entries[$1]}")
  env -i HOME="$WORK/home" PATH="$WORK/bin:$path" sh -c "$command" >"$WORK/mail" 2>&1 || true
}

# No ~/bbs-list yet: cd says so, one line, nothing else.
mkdir "$WORK/home"
for n in 0 1; do
  run $n
  [ "$(wc -l <"$WORK/mail")" = 1 ] && grep -q "bbs-list" "$WORK/mail" || fail "entry $n without ~/bbs-list mails: [$(cat "$WORK/mail")]"
done

# The quick start's folder: nothing mailed, the list and the page made.
"$SAMPLE" "$WORK/home/bbs-list" >/dev/null
mkdir "$WORK/home/public_html"
for n in 0 1; do
  run $n
  [ -s "$WORK/mail" ] && fail "entry $n mails when all is well: [$(cat "$WORK/mail")]"
done
[ -s "$WORK/home/bbs-list/TEXT/MUSTERLY.MSG" ] || fail "the list was not written"
head -n 1 "$WORK/home/public_html/users.html" | grep -qF '<!DOCTYPE html>' || fail "no web page"
[ -e "$WORK/home/public_html/users.html.new" ] && fail "the page's temporary name is left"
cp "$WORK/home/public_html/users.html" "$WORK/page"

# The settings gone: the mail says what failed and where, and the page stays.
rm "$WORK/home/bbs-list/MUSTERLY.CFG"
run 0
grep -qF "Error accessing MUSTERLY.CFG" "$WORK/mail" && grep -q "^musterly: MUSTERLY.CFG" "$WORK/mail" ||
  fail "entry 0 with no settings mails: [$(cat "$WORK/mail")]"
run 1
grep -q "^musterly-view: " "$WORK/mail" || fail "entry 1 with no settings mails: [$(cat "$WORK/mail")]"
cmp -s "$WORK/page" "$WORK/home/public_html/users.html" || fail "a failed run changed the web page"
echo "cron recipes: ok"
