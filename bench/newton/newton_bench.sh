#!/usr/bin/env bash
# A small session call (GetNewtonName) through newtonlink, DIL2.dll, TCP and
# the simulator program, beside a plain Winsock program exchanging the same
# bytes with the same simulator, both under Wine on 127.0.0.1; best of three
# runs each. Goal: within 1.5x. Then a cursor's walk over a soup of
# [entries] entries, per step, beside the same plain call. Not a test.
#   bench/newton/newton_bench.sh TARGET_BUILD_DIR HOST_BUILD_DIR [calls] [entries]
# Expects the Wine environment of scripts/bench.sh (VX_WINE_STATE set and started).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
sim=$(cd "$2" && pwd)/plugins/newtonlink/simhost/newtonsim
calls=${3:-2000}
entries=${4:-10000}
env_script="$root/tests/support/wine/wine-env.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
best_plain=999999 best_plugin=999999
for run in 1 2 3; do
  port=$(free_port)
  "$sim" --tcp "$port" --wait 30 &
  plain=$("$env_script" run "$build/bench/newton/newton_baseline.exe" "$port" "$calls" | tr -d '\r' | awk '{print $2}')
  wait
  port=$(free_port)
  "$sim" --tcp "$port" --wait 30 &
  (cd "$work" && NEWTON_BENCH_PORT=$port NEWTON_BENCH_CALLS=$calls "$env_script" run "$build/bench/newton/newton_bench_app.exe")
  wait
  plugin=$(awk '{print $2}' "$work/bench.txt" | tr -d '\r')
  echo "run $run: plain $plain us, newtonlink $plugin us per call"
  best_plain=$(awk -v a="$plain" -v b="$best_plain" 'BEGIN { print (a < b) ? a : b }')
  best_plugin=$(awk -v a="$plugin" -v b="$best_plugin" 'BEGIN { print (a < b && a >= 0) ? a : b }')
done
echo "== GetNewtonName over TCP ($calls calls): newtonlink $best_plugin us, plain $best_plain us," \
     "ratio $(awk -v a="$best_plugin" -v b="$best_plain" 'BEGIN { printf "%.2f", a / b }') (goal within 1.5)"

best_walk=999999
for run in 1 2 3; do
  port=$(free_port)
  "$sim" --tcp "$port" --wait 60 &
  (cd "$work" && NEWTON_BENCH_PORT=$port NEWTON_BENCH_WALK=$entries "$env_script" run "$build/bench/newton/newton_bench_app.exe")
  wait
  step=$(awk '{print $2}' "$work/bench.txt" | tr -d '\r')
  echo "run $run: cursor step $step us"
  best_walk=$(awk -v a="$step" -v b="$best_walk" 'BEGIN { print (a < b && a >= 0) ? a : b }')
done
echo "== cursor walk over TCP ($entries entries): $best_walk us per step, plain call $best_plain us," \
     "ratio $(awk -v a="$best_walk" -v b="$best_plain" 'BEGIN { printf "%.2f", a / b }') (goal within 1.5)"
