#!/usr/bin/env bash
# Builds both trees: build/host (host tools, platform-free code and its
# tests) and build/win32 (the runtime, applications and tests for Windows).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VX_BUILD_DIR:-$root/build}
jobs=$(nproc)

cmake -S "$root" -B "$build/host" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build/host" -j "$jobs"

cmake -S "$root" -B "$build/win32" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DVX_HOST_TOOLS_DIR="$build/host" >/dev/null
cmake --build "$build/win32" -j "$jobs"
