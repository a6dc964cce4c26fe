#!/bin/sh
# The four manual pages agree: one date in every title line, an ENVIRONMENT
# section in each, and each page's SEE ALSO names the other three.
# usage: pages_agree.sh MAN_DIR
set -eu
cd "$1"
pages="musterly musterly-config musterly-view musterly-sample"
dates=$(for page in $pages; do sed -n 's/^\.TH [^ ]* 1 "\([^"]*\)".*/\1/p' "$page.1"; done | sort -u)
[ "$(echo "$dates" | wc -l)" = 1 ] && [ -n "$dates" ] || { echo "FAIL: the pages carry the dates: $dates"; exit 1; }
for page in $pages; do
  grep -q '^\.SH ENVIRONMENT' "$page.1" || { echo "FAIL: $page.1 has no ENVIRONMENT section"; exit 1; }
  see_also=$(sed -n '/^\.SH SEE ALSO/,/^\.SH/p' "$page.1" | sed 's/\\-/-/g')
  for other in $pages; do
    [ "$other" = "$page" ] && continue
    echo "$see_also" | grep -q "^\.BR $other (1)" || { echo "FAIL: $page.1's SEE ALSO does not name $other(1)"; exit 1; }
  done
done
echo "manual pages agree: ok"
