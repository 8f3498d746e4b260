#!/usr/bin/env bash
# Runs the thread test application under Wine and compares its log.
# usage: threads_test.sh BUILD_DIR
set -u
out=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
(cd "$dir" && timeout 280 "$VX_WINE_ENV" run "$out/threads_app.exe")
rc=$?
expected="critical section count 2000000
semaphore count 400000
string references 1
string rounds contended 1
object references 1
object rounds contended 1
ThreadID before Run 0
starts after Run twice 1
ThreadID is the thread's 1
starts after the thread ended 2
second Signal passed while held 0
second Signal passed after Release 1
unhandled exceptions in threads 2
taken on the thrower's thread 1
bare thread running 0
threads not ended 0
thread references left after the loop 0
run returned"
got=$(tr -d '\r' < "$dir/result.txt" 2>/dev/null)
if [ "$rc" -ne 0 ]; then echo "FAIL: exit code $rc"; echo "$got"; exit 1; fi
if [ "$got" != "$expected" ]; then
  echo "FAIL: threads"
  diff <(echo "$expected") <(echo "$got")
  exit 1
fi
echo "PASS: threads"
