#!/usr/bin/env bash
# Runs the walk-through of docs/plugins.md as written: the blocks marked
# "<!-- guide: step -->" as shell commands and the blocks marked
# "<!-- guide: file NAME -->" as the files they show, in order, in a folder
# of their own. The blocks marked "guide: build" are what the test command
# has just done (set-up and build); they are not run again, only their
# results are required. Wine runs under the test run's Wine environment,
# which has its own display.
# usage: guide_test.sh SOURCE_DIR BUILD_ROOT
set -euo pipefail
source_dir=$1 build_root=$2
guide=$source_dir/docs/plugins.md
work=$(mktemp -d "${TMPDIR:-/tmp}/plugins_guide.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The guide as one script: steps verbatim, files as here-documents.
awk '
  /^<!-- guide: build -->$/ { mode = "skip"; next }
  /^<!-- guide: step -->$/ { mode = "step"; next }
  /^<!-- guide: file [^ ]+ -->$/ { mode = "file"; name = $4; next }
  mode != "" && /^```/ && !inside { inside = 1
    if (mode == "file") print "cat >" name " <<'\''GUIDE_FILE_END'\''"
    if (mode == "skip") print "# (set-up and build: done by the test command)"
    next }
  inside && /^```$/ { inside = 0
    if (mode == "file") print "GUIDE_FILE_END"
    mode = ""; next }
  inside && mode != "skip" { print }
' "$guide" >"$work/guide.sh"

steps=$(grep -c '^<!-- guide: \(step\|file\)' "$guide" || true)
if [ "$steps" -lt 4 ]; then
  echo "FAIL: docs/plugins.md has $steps guide blocks; the walk-through is gone" >&2
  exit 1
fi

# The test command's Wine in place of a desktop's: `wine` runs in the run's
# prefix, and its display stands in for `xvfb-run`.
cat >"$work/prelude.sh" <<'PRELUDE'
wine() { "$VX_WINE_ENV" run "$@"; }
xvfb-run() {
  while [ $# -gt 0 ] && [ "${1#-}" != "$1" ]; do shift; done
  "$@"
}
PRELUDE

echo "== the guide's steps"
cat "$work/guide.sh"
echo "=="
cd "$work"
REPO=$source_dir VX_BUILD_DIR=$build_root bash -euo pipefail -c 'source ./prelude.sh; source ./guide.sh' >"$work/out.txt" 2>&1 || {
  cat "$work/out.txt"
  echo "FAIL: the guide's steps stopped"
  exit 1
}
cat "$work/out.txt"
if grep -qx "the sample works" "$work/out.txt"; then
  echo "PASS: the guide's walk-through builds and runs the sample"
else
  echo "FAIL: the guide's last step did not report the sample working"
  exit 1
fi
