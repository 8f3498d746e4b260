#!/usr/bin/env bash
# Start-up with ten embedded plug-ins of a hundred members each against the
# same application without plug-ins, run alternately under Wine: the median
# time from the image's entry to the end of RuntimeInit, the first run with
# plug-ins (which installs them) apart.
# Loading a library under Wine takes dozens of round trips to the Wine
# server; on an idle (virtual) machine each one also pays for waking a
# sleeping processor, which can dwarf the work itself. So the series runs
# twice: once with every processor kept awake by lowest-priority busy loops
# (they yield to the measured programs), once on the idle machine.
#   bench/plugins/startup_bench.sh [runs]   (BUILD_DIR: the target tree)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build/win32}
runs=${1:-15}
cmake --build "$build" --target startup_none startup_plugins >/dev/null
export VX_WINE_STATE="$build/wine"
env_script="$root/tests/support/wine/wine-env.sh"
"$env_script" start >/dev/null
work=$(mktemp -d)
# Microseconds of one run of the image.
measure() {
  (cd "$work" && "$env_script" run "$build/bench/plugins/$1.exe" >/dev/null 2>&1)
  awk '{ printf "%d\n", $1 * 1000000 / $2 }' "$work/startup.txt"
}
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
# The first run installs the libraries: clear the install folder first.
rm -rf "$VX_WINE_STATE"/prefix/drive_c/users/*/*/Morvane/Plugins "$VX_WINE_STATE"/prefix/drive_c/users/*/*/*/Morvane/Plugins
first=$(measure startup_plugins)
: >"$work/spinners"
trap 'kill $(cat "$work/spinners") 2>/dev/null; rm -rf "$work"' EXIT
# series LABEL: the medians of alternate runs, printed under LABEL.
series() {
  : >"$work/none" && : >"$work/plugins"
  for _ in $(seq "$runs"); do
    measure startup_none >>"$work/none"
    measure startup_plugins >>"$work/plugins"
  done
  local none with
  none=$(median <"$work/none")
  with=$(median <"$work/plugins")
  echo "$1"
  echo "  without plug-ins:              ${none} us"
  echo "  ten plug-ins of 100 members:   ${with} us   (+$(( (with - none) / 1000 )).$(( (with - none) % 1000 / 100 )) ms; goal: under 20 ms more)"
}
echo "start-up to the end of RuntimeInit, median of $runs runs each"
for _ in $(seq "$(nproc)"); do
  nice -n 19 sh -c 'while :; do :; done' &
  echo $! >>"$work/spinners"
done
series "processors kept awake:"
kill $(cat "$work/spinners") 2>/dev/null
: >"$work/spinners"
series "idle machine:"
echo "first run, installing them:      ${first} us"
