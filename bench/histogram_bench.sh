#!/usr/bin/env bash
# File > Open of the histogram application on a generated file of 10 million
# numbers (times the scale), from pressing OK in the open dialog until the
# handler has set the fields and written "Output.txt", beside the plain
# baseline program (block reads, line splitting, std::from_chars, the same
# statistics and table), both under Wine in one run, a baseline run before
# each open. Prints the best of five runs of each, their ratio, the ratio
# of each run against its goal and the application's peak working set.
# Not a test.
#   bench/histogram_bench.sh BUILD_DIR [scale]
# Expects the Wine environment of scripts/bench.sh (VX_WINE_STATE set and
# started); BUILD_DIR is a target tree with histogram, histogram_baseline
# and uidriver built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
scale=${2:-1}
env_script="$root/tests/support/wine/wine-env.sh"
run() { "$env_script" run "$@"; }
drv() { run "$build/tests/support/win32/uidriver.exe" "$@" | tr -d '\r'; }
winpath() { echo "Z:${1//\//\\}"; }

work=$(mktemp -d)
app=""
trap '[ -n "$app" ] && kill "$app" 2>/dev/null; rm -rf "$work"' EXIT
baseline="$build/bench/histogram_baseline.exe"
lines=$((10000000 * scale))
runs=5

# The process of the application started in folder $1, and the processor
# time it has used, in seconds (to the system clock's tick, 10 ms). The
# processor times are printed beside the elapsed ones: on a shared machine
# they vary far less. The application's include the open dialog's closing.
app_pid() {
  local p
  for p in $(pgrep -x histogram.exe); do
    if [ "$(readlink "/proc/$p/cwd")" = "$1" ]; then echo "$p"; return; fi
  done
}
cpu_seconds() {
  if [ -n "$1" ] && [ -r "/proc/$1/stat" ]; then
    awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); printf "%.2f", ($12 + $13) / hz }' "/proc/$1/stat"
  else
    echo 0
  fi
}

# measure RANGE GOAL: one file of $lines numbers 0..RANGE-1, baseline and
# application, the ratio held against GOAL.
measure() {
  local range=$1 goal=$2 input="$work/numbers$1.txt" base base_seconds timed app_seconds fields peak
  run "$baseline" --generate "$(winpath "$input")" "$lines" "$range"
  echo "== $lines lines of values 0 to $((range - 1)), $(($(stat -c %s "$input") / 1048576)) MB"

  rm -rf "$work/app"
  mkdir "$work/app"
  cp "$build/app/histogram.exe" "$work/app/"
  (cd "$work/app" && exec "$env_script" run "$work/app/histogram.exe") &
  app=$!
  hwnd=$(drv find --title Untitled --timeout 60)
  pid=$(app_pid "$work/app")

  # The baseline once to warm the file cache for both; then $runs rounds of
  # one baseline run and one File > Open each, side by side, as this
  # machine's load varies from minute to minute. Each open takes another
  # name of the same file: the window's title tells when the handler has
  # read it.
  run "$baseline" "$(winpath "$input")" "$(winpath "$work/baseline.txt")" >/dev/null
  base_seconds=""
  app_seconds=""
  base_cpu=""
  app_cpu=""
  for i in $(seq "$runs"); do
    base=$(run "$baseline" "$(winpath "$input")" "$(winpath "$work/baseline.txt")" | tr -d '\r')
    base_seconds="$base_seconds $(sed -n 's/^seconds: //p' <<<"$base")"
    base_cpu="$base_cpu $(sed -n 's/^cpu seconds: //p' <<<"$base")"
    ln "$input" "$work/run$i-$range.txt"
    drv command "$hwnd" 1000 >/dev/null
    cpu_before=$(cpu_seconds "$pid")
    timed=$(drv timeopen "$hwnd" "$(winpath "$work/run$i-$range.txt")" --timeout 1800)
    app_cpu="$app_cpu $(awk -v a="$cpu_before" -v b="$(cpu_seconds "$pid")" 'BEGIN { printf "%.2f", b - a }')"
    app_seconds="$app_seconds $(sed -n 's/^seconds: //p' <<<"$timed")"
    rm -f "$work/run$i-$range.txt"
  done
  fields=$(drv children "$hwnd" | awk -F'|' '
    { at[$3] = $2 }
    END { print at["193,317,100,20"] "|" at["69,337,64,20"] "|" at["69,358,64,20"] "|" at["193,337,100,20"] "|" \
                at["193,358,100,20"] "|" at["358,317,100,20"] "|" at["30,317,103,20"] }')
  peak=$(drv memory "$hwnd")
  drv command "$hwnd" 1001 >/dev/null
  wait "$app" || true
  app=""

  echo "baseline fields:    $(sed -n 's/^fields: //p' <<<"$base")"
  echo "application fields: $fields"
  if cmp -s "$work/app/Output.txt" "$work/baseline.txt"; then echo "Output.txt: same as the baseline's table"; else
    echo "Output.txt: DIFFERS from the baseline's table"
  fi
  rm -f "$input"
  if [ "$(wc -w <<<"$app_seconds")" -ne "$runs" ]; then
    echo "application: no time ($timed)"
    return 1
  fi
  awk -v a="$app_seconds" -v b="$base_seconds" -v ac="$app_cpu" -v bc="$base_cpu" -v m="$peak" -v goal="$goal" \
    'function best(list,   n, v, i, low) {
      n = split(list, v, " "); low = v[1]
      for (i = 2; i <= n; ++i) if (v[i] + 0 < low + 0) low = v[i]
      return low
    }
    BEGIN {
    printf "baseline:    %8.3f s (best of%s)\n", best(b), b
    printf "application: %8.3f s (best of%s)\n", best(a), a
    printf "ratio:       %8.2f (best against best; goal %s or less)\n", best(a) / best(b), goal
    n = split(a, av, " "); split(b, bv, " "); streak = 0; longest = 0; line = ""
    for (i = 1; i <= n; ++i) {
      r = av[i] / bv[i]; line = line sprintf(" %.2f", r)
      streak = r <= goal ? streak + 1 : 0
      if (streak > longest) longest = streak
    }
    printf "run ratios (each open beside the baseline run before it):%s; %d consecutive within the goal\n", line, longest
    if (best(bc) > 0) {
      printf "processor time: baseline %.2f s (best of%s), application %.2f s (best of%s), ratio %.2f (goal %s or less)\n", \
             best(bc), bc, best(ac), ac, best(ac) / best(bc), goal
    }
    printf "peak working set: %.1f MB (goal under 64 MB)\n", m / 1048576
  }'
}

# The full value range: the handler's synchronous repaint then draws 100000
# bars and 20000 labels inside the measured time. Values 0 to 19: the same
# reading and counting with a chart of 20 bars. HISTOGRAM_RANGES picks some
# of them (default both).
for range in ${HISTOGRAM_RANGES:-100000 20}; do
  case $range in
    100000) measure 100000 1.5 ;;
    20) measure 20 1.1 ;;
    *) echo "no goal for the range $range" >&2; exit 2 ;;
  esac
done

# The same measurement for a one-line file: what the open dialog itself
# takes between OK and its return, which every figure above includes.
printf '5\r\n' >"$work/one.txt"
rm -rf "$work/app" && mkdir "$work/app" && cp "$build/app/histogram.exe" "$work/app/"
(cd "$work/app" && exec "$env_script" run "$work/app/histogram.exe") &
app=$!
hwnd=$(drv find --title Untitled --timeout 60)
drv command "$hwnd" 1000 >/dev/null
echo "== one line: $(drv timeopen "$hwnd" "$(winpath "$work/one.txt")" --timeout 60 | sed -n 's/^seconds: //p') s" \
  "from OK to the handler's return (the open dialog closing)"
drv command "$hwnd" 1001 >/dev/null
wait "$app" || true
app=""
