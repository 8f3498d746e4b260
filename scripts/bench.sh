#!/usr/bin/env bash
# Builds the benchmarks in a target tree and runs them under Wine.
#   scripts/bench.sh [scale]
# BUILD_DIR names the target build tree (default build/bench-win32).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/bench-win32}
scale=${1:-1}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" >/dev/null
cmake --build "$build" --target string_bench >/dev/null

export VX_WINE_STATE="$build/wine"
env_script="$root/tests/wine/wine-env.sh"
trap '"$env_script" stop' EXIT
if "$env_script" start >/dev/null; then
  "$env_script" run "$build/bench/string_bench.exe" "$scale"
else
  # The benchmark is a console program: plain Wine in the same prefix will do.
  echo "wine environment did not start; running wine directly" >&2
  WINEPREFIX="$VX_WINE_STATE/prefix" WINEDEBUG=-all wine "$build/bench/string_bench.exe" "$scale"
fi
