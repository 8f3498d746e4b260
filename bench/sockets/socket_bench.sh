#!/usr/bin/env bash
# The runtime's sockets beside a plain Winsock program built with the same
# toolchain, both under Wine in one run, on 127.0.0.1 only: loopback
# throughput (one connection, 64 MB each way), connection rate (1000
# connections) against select and against the same program written with
# the runtime's design (a hidden window per socket), best of three runs
# each, and the processor time of an idle application with 100 open
# connections. Prints both sides and their ratios. Not a test.
#   bench/sockets/socket_bench.sh BUILD_DIR
# Expects the Wine environment of scripts/bench.sh (VX_WINE_STATE set and
# started); BUILD_DIR is a target tree with socket_bench_app and
# socket_baseline built.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
env_script="$root/tests/support/wine/wine-env.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

value() { awk -v k="$1" '$1 == k { print $2 }' "$2"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }

# The machine is shared: three runs of each side, taken in turn, and the
# best of each kept.
best() { sort -k1,1 -k2,2n "$@" | awk '!seen[$1]++'; }
for run in 1 2 3; do
  "$env_script" run "$build/bench/socket_baseline.exe" 64 1000 | tr -d '\r' >"$work/baseline$run.txt"
  (cd "$work" && "$env_script" run "$build/bench/sockets/socket_bench_app.exe")
  tr -d '\r' <"$work/bench.txt" >"$work/runtime$run.txt"
done
best "$work"/baseline?.txt >"$work/baseline.txt"
best "$work"/runtime?.txt >"$work/runtime.txt"

echo "== sockets on 127.0.0.1 (runtime / plain Winsock program)"
for key in throughput_ms connections_ms; do
  r=$(value "$key" "$work/runtime.txt")
  b=$(value "$key" "$work/baseline.txt")
  echo "$key runtime $r baseline $b ratio $(ratio "$r" "$b")"
done
# The connection cycle beside a plain program of the same design (a hidden
# window per socket, WSAAsyncSelect, the answer timer), and what that design
# costs beside select.
r=$(value connections_ms "$work/runtime.txt")
w=$(value window_connections_ms "$work/baseline.txt")
b=$(value connections_ms "$work/baseline.txt")
echo "connection cycle: runtime $r ms, plain hidden-window program $w ms: ratio $(ratio "$r" "$w") (goal 2 or less)"
echo "the hidden-window design itself: $w ms beside $b ms with select: ratio $(ratio "$w" "$b")," \
     "of which making and destroying its windows alone takes $(value windows_alone_ms "$work/baseline.txt") ms"
for run in 1 2 3; do
  echo "run $run: runtime $(value connections_ms "$work/runtime$run.txt") ms," \
       "hidden-window program $(value window_connections_ms "$work/baseline$run.txt") ms," \
       "select $(value connections_ms "$work/baseline$run.txt") ms"
done
for run in 1 2 3; do
  echo "idle with 100 open connections, run $run: $(value idle_cpu_ms "$work/runtime$run.txt") ms processor time in" \
       "$(value idle_wall_ms "$work/runtime$run.txt") ms"
done
echo "all steps completed in every run: $(value all_done "$work/runtime.txt")"
