#!/bin/sh
# Formats one manual page with every groff warning on; any warning fails.
# usage: groff_clean.sh GROFF PAGE
warnings=$("$1" -man -ww -z "$2" 2>&1) || { echo "$warnings"; exit 1; }
[ -z "$warnings" ] || { echo "$warnings"; exit 1; }
