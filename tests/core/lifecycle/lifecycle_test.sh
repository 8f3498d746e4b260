#!/usr/bin/env bash
# Runs the lifecycle test applications under Wine: start-up events with and
# without documents on the command line, and an idle event loop that must
# use (almost) no processor time.
# usage: lifecycle_test.sh BUILD_DIR
set -u
out=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../../support/wine/testlib.sh"

# events NAME PROGRAM EXPECTED ARGS...: runs PROGRAM with ARGS and compares result.txt.
events() {
  local name=$1 program=$2 expected=$3 dir
  shift 3
  dir=$(mktemp -d "$work/run.XXXX")
  (cd "$dir" && run "$out/lifecycle_$program.exe" "$@")
  local rc=$?
  local got
  got=$(tr -d '\r' < "$dir/result.txt" 2>/dev/null)
  if [ "$rc" -ne 0 ]; then fail "$name: exit code $rc"; return; fi
  if [ "$got" != "$expected" ]; then
    fail "$name"
    diff <(echo "$expected") <(echo "$got")
    return
  fi
  pass "$name"
}

events "no arguments: NewDocument" events "Open
NewDocument
run returned"
events "a quoted path with a blank and a second path: two OpenDocument" events "Open
OpenDocument
OpenDocument
run returned" 'C:\My Documents\a b.txt' 'second.txt'
events "no OpenDocument handler: NewDocument despite arguments" no_document_handler "Open
NewDocument
run returned" 'first.txt'
events "a class table naming runtime classes of every subsystem before their first use" runtime_classes "Open
NewDocument
run returned"

# The idle loop blocks in GetMessageA: five seconds cost (almost) no processor time.
dir="$work/idle"
mkdir -p "$dir"
(cd "$dir" && run "$out/lifecycle_idle.exe")
rc=$?
line=$(tr -d '\r' < "$dir/result.txt" 2>/dev/null | head -1)
echo "idle measurement: $line"
idle_ms=$(sed -n 's/^idle_ms=\([0-9]*\) cpu_ms=\([0-9]*\)$/\1/p' <<< "$line")
cpu_ms=$(sed -n 's/^idle_ms=\([0-9]*\) cpu_ms=\([0-9]*\)$/\2/p' <<< "$line")
if [ "$rc" -ne 0 ] || [ -z "$idle_ms" ]; then
  fail "idle loop: exit code $rc, result: $line"
elif [ "$idle_ms" -lt 4900 ] || [ "$cpu_ms" -gt 100 ]; then
  fail "idle loop used $cpu_ms ms of processor time in $idle_ms ms"
else
  pass "idle loop used $cpu_ms ms of processor time in $idle_ms ms"
fi

finish_tests
