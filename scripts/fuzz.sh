#!/usr/bin/env bash
# Builds the libFuzzer targets (clang tree build/fuzz) and runs each for the
# given number of seconds (default 60) on its seed corpus and dictionary,
# one after the other at the lowest priority. New inputs go to
# build/fuzz/corpus/<target>, crashes to build/fuzz/artifacts/<target>.
# Usage: scripts/fuzz.sh [seconds] [target...]   (targets: *_fuzz, default all)
# VX_FUZZ_RUNS=n also stops each target after n executions.
# Exits non-zero when a target finds a crash, a leak or a slow input.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VX_BUILD_DIR:-$root/build}/fuzz
seconds=60
if [[ $# -gt 0 && $1 =~ ^[0-9]+$ ]]; then seconds=$1; shift; fi

if [[ ! -f $build/build.ninja ]]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVX_FUZZ=ON >/dev/null
fi
nice -n 19 cmake --build "$build" --target fuzz_targets -j 2 >/dev/null

targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  for dir in "$root"/tests/fuzz/corpus/*_fuzz; do targets+=("$(basename "$dir")"); done
fi

status=0
for target in "${targets[@]}"; do
  seeds=$root/tests/fuzz/corpus/$target
  work=$build/corpus/$target
  artifacts=$build/artifacts/$target
  log=$build/logs/$target.log
  mkdir -p "$work" "$artifacts" "$(dirname "$log")"
  options=(-max_total_time="$seconds" -timeout=10 -print_final_stats=1 -artifact_prefix="$artifacts/")
  [[ -f $root/tests/fuzz/dict/$target.dict ]] && options+=(-dict="$root/tests/fuzz/dict/$target.dict")
  [[ -n ${VX_FUZZ_RUNS:-} ]] && options+=(-runs="$VX_FUZZ_RUNS")
  if nice -n 19 "$build/tests/fuzz/$target" "${options[@]}" "$work" "$seeds" >"$log" 2>&1; then
    result=ok
  else
    result="FOUND SOMETHING (see $log)"
    status=1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  coverage=$(grep -E '^#[0-9]+' "$log" | tail -1 | grep -oE 'cov: [0-9]+ ft: [0-9]+' || true)
  printf '%-22s %12s runs  %-22s %s\n' "$target" "${runs:-?}" "${coverage:-}" "$result"
done
exit $status
