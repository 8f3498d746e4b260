#!/usr/bin/env bash
# The file dialogs under Wine, driven by uidriver: open, cancel, save with the
# default extension, the dialog classes with Result kept after a cancel, the
# folder browser (also at folders changed since they were last read), and
# the filter built from one and from two file types.
# usage: dialog_test.sh PROBE_EXE UIDRIVER_EXE
set -u
probe=$1 driver=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/dialog_test.XXXXXX")
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../support/wine/testlib.sh"


# drive NAME WANT_PROBE WANT_DRIVER PROBE_ARGS... -- DRIVER_ARGS...
# Runs the probe, answers its dialogs with the driver (one driver call per
# "--" group) and compares both outputs.
drive() {
  local name=$1 want_probe=$2 want_driver=$3
  shift 3
  local probe_args=() driver_runs=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do probe_args+=("$1"); shift; done
  run "$probe" "${probe_args[@]}" >"$work/probe.out" 2>"$work/probe.err" &
  local app=$!
  local seen=""
  while [ $# -gt 0 ]; do
    shift
    local args=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do args+=("$1"); shift; done
    seen+=$(run "$driver" filedialog --timeout 60 "${args[@]}" | tr -d '\r')$'\n'
  done
  wait "$app"
  local got
  got=$(tr -d '\r' <"$work/probe.out")
  if [ "$got" != "$want_probe" ]; then fail "$name: probe said: $got (wanted $want_probe)"; return; fi
  if [ -n "$want_driver" ] && ! grep -qxF -- "$want_driver" <<<"$seen"; then
    fail "$name: driver saw: $seen"; return
  fi
  pass "$name"
}

printf 'one\r\n' >"$work/in.txt"
in=$(winpath "$work/in.txt")
dir=$(winpath "$work")

drive "open" "result: $in" "type: text/plain" open text/plain -- --name "$in"
drive "open cancelled" "result: nil" "" open text/plain -- --press cancel
drive "save adds the default extension" "result: $dir\\out.bas" "" save text/plain x -- --name "$dir\\out"
drive "save with a 300-character default name, cancelled" "result: nil" "" \
  save text/plain "$(printf 'n%.0s' $(seq 300))" -- --press cancel
drive "two types in list order" "result: $in" "type: image/png" open "text/plain;image/png" -- --name "$in"
drive "dialog class keeps Result after cancel" "result: $in
result: nil
kept: $in" "title: Pick one" opendialog text/plain -- --name "$in" -- --press cancel
drive "folder browser" "result: $dir" "" folder "$dir" -- --wait-text "$dir" --press ok
# Folders changed since they were last read: listing them moves their access
# time, which the system's own selection by item identifier then misses.
mkdir -p "$work/changed/start"
printf 'x' >"$work/changed/start/file"
touch -a -d 2000-01-01 "$work/changed" "$work/changed/start"
start=$(winpath "$work/changed/start")
drive "folder browser on folders changed since they were read" "result: $start" "" folder "$start" -- \
  --wait-text "$start" --press ok

finish_tests
