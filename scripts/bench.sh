#!/usr/bin/env bash
# Builds the benchmarks in a target tree and runs every one of them under
# Wine, in turn.
#   scripts/bench.sh [scale]
# BUILD_DIR names the target build tree (default build/win32, the Release
# tree of scripts/build.sh).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/win32}
scale=${1:-1}
benchmarks=(string_bench array_bench readline_bench dictionary_bench memblock_bench)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" >/dev/null
cmake --build "$build" --target "${benchmarks[@]}" >/dev/null

export VX_WINE_STATE="$build/wine"
env_script="$root/tests/support/wine/wine-env.sh"
trap '"$env_script" stop' EXIT
wine_env=0
if "$env_script" start >/dev/null; then
  wine_env=1
  run() { "$env_script" run "$@"; }
else
  # The benchmarks are console programs: plain Wine in the same prefix will do.
  echo "wine environment did not start; running wine directly" >&2
  run() { WINEPREFIX="$VX_WINE_STATE/prefix" WINEDEBUG=-all wine "$@"; }
fi
for bench in "${benchmarks[@]}"; do
  run "$build/bench/$bench.exe" "$scale"
  echo
done

# Loading the histogram image against a plain read of its bytes.
cmake --build "$build" --target histogram image_load_bench >/dev/null
histogram=$build/app/histogram.exe
run "$build/bench/image_load_bench.exe" "Z:${histogram//\//\\}"
echo

# The histogram application's File > Open against its plain baseline. It
# drives the application's window, so it needs the environment's display.
if [ "$wine_env" -eq 1 ]; then
  cmake --build "$build" --target histogram histogram_baseline uidriver >/dev/null
  bash "$root/bench/histogram_bench.sh" "$build" "$scale"
else
  echo "histogram_bench skipped: it needs the wine environment's display" >&2
fi

# The runtime's sockets against a plain Winsock program.
if [ "$wine_env" -eq 1 ]; then
  cmake --build "$build" --target socket_bench_app socket_baseline >/dev/null
  bash "$root/bench/sockets/socket_bench.sh" "$build"
else
  echo "socket_bench skipped: it needs the wine environment" >&2
fi
