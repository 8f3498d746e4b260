#!/usr/bin/env bash
# Runs the memory block test application under Wine: it checks every reader
# and writer itself and writes its failures and a count to result.txt.
# usage: memory_test.sh APP_EXE
set -u
app=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && timeout 120 "$VX_WINE_ENV" run "$app")
rc=$?
got=$(tr -d '\r' < "$work/result.txt" 2>/dev/null)
echo "$got"
if [ "$rc" -ne 0 ]; then echo "FAIL: exit code $rc"; exit 1; fi
if ! grep -Eq '^checks [1-9][0-9]* failures 0$' <<< "$got" || [ "$(tail -1 <<< "$got")" != "done" ]; then
  echo "FAIL: memory block checks"
  exit 1
fi
echo "PASS: memory block readers and writers, nil and wrapped blocks, ownership"
