#!/usr/bin/env bash
# fuzz/run.sh BUILD SECONDS [TARGET...]: runs each fuzz target of a
# -DMUSTERLY_FUZZ=ON build for SECONDS seconds. The working corpus of each
# grows in BUILD/corpus/TARGET, seeded from fuzz/corpus/TARGET and, for the
# generator, from boards the sample tool writes. A finding stops the run with
# a non-zero exit and leaves its input in BUILD/findings/. Extra libFuzzer
# flags come from FUZZ_FLAGS (e.g. FUZZ_FLAGS=-fork=8 for eight processes).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: fuzz/run.sh BUILD SECONDS [TARGET...]}
seconds=${2:?usage: fuzz/run.sh BUILD SECONDS [TARGET...]}
shift 2
# Absolute paths: the targets work inside scratch folders of their own.
mkdir -p "$build"
build=$(cd "$build" && pwd)
here=$(pwd)
# shellcheck source=tools/build-facts
source tools/build-facts
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(keydecode colors dosname generator editor)

# Every scratch folder of this run lives here and goes with it.
export MUSTERLY_FUZZ_TMP
MUSTERLY_FUZZ_TMP=$(mktemp -d "${TMPDIR_FUZZ:-/dev/shm}/musterly-fuzz.XXXXXX")
trap 'rm -rf "$MUSTERLY_FUZZ_TMP"' EXIT

# Generator seeds: the sample board, a tiny one and one larger than the user
# file's read buffer, each as MUSTERLY.CFG + CONFIG.TG + USERS.DAT.
seeds=$build/seeds/generator
mkdir -p "$seeds"
for users in "" 2 200; do
  board=$MUSTERLY_FUZZ_TMP/board$users
  "$(program_path "$build" musterly-sample)" "$board" ${users:---edge-cases} >/dev/null  # no count: the edge-case board
  cat "$board/MUSTERLY.CFG" "$board/CONFIG.TG" "$board/DATA/USERS.DAT" >"$seeds/sample${users:+-$users}"
done
# And the tiny board with its list named as its own CONFIG.TG (OutputFile
# CONFIG.TG at byte 71, an empty ListPath at byte 87 + 82).
cp "$seeds/sample-2" "$seeds/list-is-input"
printf '\011CONFIG.TG' | dd of="$seeds/list-is-input" bs=1 seek=71 conv=notrunc status=none
printf '\000' | dd of="$seeds/list-is-input" bs=1 seek=$((87 + 82)) conv=notrunc status=none

mkdir -p "$build/findings"
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  mkdir -p "$corpus"
  extra=()
  [ -d "fuzz/corpus/$target" ] && extra+=("$here/fuzz/corpus/$target")
  [ -d "$build/seeds/$target" ] && extra+=("$build/seeds/$target")
  case $target in
    generator) maxlen=200000 ;;
    *) maxlen=4096 ;;
  esac
  echo "== fuzz_$target for ${seconds}s"
  # shellcheck disable=SC2086
  "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len="$maxlen" -timeout=20 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$target-" ${FUZZ_FLAGS:-} \
    "$corpus" "${extra[@]}" 2>"$build/fuzz-$target.log" || {
    tail -n 60 "$build/fuzz-$target.log"
    echo "fuzz_$target: a finding, kept in $build/findings/" >&2
    exit 1
  }
  # Executions: the final stats of one process, or the last line of -fork=N.
  grep -E '^(stat::number_of_executed_units|stat::average_exec_per_sec)' "$build/fuzz-$target.log" ||
    grep -E '^#[0-9]+: cov' "$build/fuzz-$target.log" | tail -n 1 || true
done
