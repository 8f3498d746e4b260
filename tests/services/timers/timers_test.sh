#!/usr/bin/env bash
# Runs the timer test application under Wine and compares its result lines.
# usage: timers_test.sh APP_EXE
set -u
app=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && timeout 120 "$VX_WINE_ENV" run "$app")
rc=$?
expected="new mode 0
new period 1000
period 0 stored as 1
period -40 stored as 1
single actions 1
single mode after 0
multiple actions 3
multiple mode after 0
shortened period actions 1
stopped actions 0
released in action 1
done"
got=$(tr -d '\r' < "$work/result.txt" 2>/dev/null)
if [ "$rc" -ne 0 ]; then echo "FAIL: exit code $rc"; echo "$got"; exit 1; fi
if [ "$got" != "$expected" ]; then
  echo "FAIL: timer results differ"
  diff <(echo "$expected") <(echo "$got")
  exit 1
fi
echo "PASS: timer modes, periods, stop and release"
