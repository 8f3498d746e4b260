#!/usr/bin/env bash
# Runs the memblockplus test image under Wine: every check line must read
# "ok" and the run must reach its end (a hostile copy that broke the process
# or the heap would stop it before "done").
# usage: memblockplus_test.sh BUILD_DIR
set -u
out=$1
dir=$(mktemp -d "${TMPDIR:-/tmp}/memblockplus_test.XXXXXX")
trap 'rm -rf "$dir"' EXIT
(cd "$dir" && WINEDEBUG=+debugstr timeout 120 "$VX_WINE_ENV" run "$out/plugins_memblock.exe" 2>"$dir/debug.txt")
rc=$?
result=$(tr -d '\r\000' <"$dir/result.txt" 2>/dev/null)
failing=$(grep -av -e ': ok$' -e '^done$' <<<"$result")
checks=$(grep -ac ': ok$' <<<"$result")
echo "$checks checks ok"
if [ "$rc" -ne 0 ] || [ "$(tail -n 1 <<<"$result")" != "done" ] || [ -n "$failing" ]; then
  echo "FAIL: exit code $rc"
  echo "$failing"
  sed -n 's/^.*:debugstr:OutputDebugStringA "\(.*\)"\r\{0,1\}$/\1/p' "$dir/debug.txt" | grep -v '^\\n$' | head -20
  exit 1
fi
echo "PASS: memblockplus members"
