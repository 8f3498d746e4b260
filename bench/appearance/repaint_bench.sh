#!/usr/bin/env bash
# Repainting a window of a hundred bevel buttons with icons (the runtime
# with vxappearance) beside a plain Win32 program that draws the same
# frames, lines, faces, icons and captions with GDI, alternately under Wine:
# the median microseconds per repaint of each (every run's figure beside it)
# and their ratio. Goal: 1.5x.
#   bench/appearance/repaint_bench.sh [runs]   (BUILD_DIR: the target tree)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build/win32}
runs=${1:-9}
cmake --build "$build" --target repaint_app repaint_baseline >/dev/null
export VX_WINE_STATE="$build/wine"
env_script="$root/tests/support/wine/wine-env.sh"
"$env_script" start >/dev/null
work=$(mktemp -d)
trap '"$env_script" stop; rm -rf "$work"' EXIT
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
: >"$work/runtime" && : >"$work/baseline"
for _ in $(seq "$runs"); do
  (cd "$work" && "$env_script" run "$build/bench/appearance/repaint_app.exe" >/dev/null 2>&1)
  cat "$work/repaint.txt" >>"$work/runtime" && echo >>"$work/runtime"
  "$env_script" run "$build/bench/appearance/repaint_baseline.exe" | tr -d '\r' >>"$work/baseline"
done
runtime=$(grep . "$work/runtime" | median)
baseline=$(grep . "$work/baseline" | median)
echo "repaint of 100 bevel buttons with icons, median of $runs runs"
echo "  plain GDI program: $baseline us (runs: $(grep . "$work/baseline" | tr '\n' ' '))"
echo "  runtime + vxappearance: $runtime us (runs: $(grep . "$work/runtime" | tr '\n' ' '))"
awk -v r="$runtime" -v b="$baseline" 'BEGIN { printf "  ratio: %.2fx (goal 1.5x)\n", r / b }'
