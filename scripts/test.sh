#!/usr/bin/env bash
# Installs what is missing, builds both trees and runs every test: the host
# tests natively, the Windows tests under Wine (headless under Xvfb when
# there is no display).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VX_BUILD_DIR:-$root/build}

"$root/scripts/setup.sh"
"$root/scripts/build.sh"

status=0
echo "== host tests"
ctest --test-dir "$build/host" --output-on-failure -j "$(nproc)" || status=1
echo "== Windows tests under Wine"
ctest --test-dir "$build/win32" --output-on-failure || status=1
if command -v clang++ >/dev/null; then
  echo "== fuzz targets, two seconds each"
  VX_BUILD_DIR=$build "$root/scripts/fuzz.sh" 2 || status=1
fi
exit $status
