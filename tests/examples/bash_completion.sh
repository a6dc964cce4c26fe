#!/usr/bin/env bash
# The bash completion: each program completes its own options, every option
# offered is one its --help names, and musterly-sample offers folders for DIR
# and nothing for N.
# usage: bash_completion.sh COMPLETION MUSTERLY MUSTERLY_CONFIG MUSTERLY_VIEW MUSTERLY_SAMPLE
set -uo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
complete() { :; }  # the file's own registration needs no interactive shell here
source "$1" || fail "the completion does not load"
shift
# completions WORD...: what _musterly offers for the last word of the line.
completions() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  _musterly "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}
for program in "$@"; do
  name=$(basename "$program")
  offered=$(completions "$name" -)
  [[ $offered == *--help* && $offered == *--version* ]] || fail "$name offers [$offered]"
  help=$("$program" --help)
  for option in $offered; do
    grep -qF -- "$option" <<<"$help" || fail "$name offers $option, which its --help does not name"
  done
done
[ "$(completions musterly-view --a)" = "--ansi " ] || fail "musterly-view --a: [$(completions musterly-view --a)]"
[ "$(completions musterly-sample --e)" = "--edge-cases " ] || fail "musterly-sample --e"
WORK=$(mktemp -d /tmp/musterly-completion-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/boards" && : >"$WORK/bfile"
cd "$WORK"
[ "$(completions musterly-sample --force b)" = "boards " ] || fail "musterly-sample DIR: [$(completions musterly-sample --force b)]"
[ "$(completions musterly-sample boards b)" = " " ] || fail "musterly-sample DIR N: [$(completions musterly-sample boards b)]"
echo "bash completion: ok"
