#!/usr/bin/env bash
# newtonlink's objects, cursors, stores and soups under Wine: the newtonobj
# test image against the in-process simulated device (with its debugger
# output and DIL2.dll's call trace), then its soup walk over TCP to the
# simulator program, whose state must hold what the program left.
# usage: newtonobjects_test.sh BUILD_DIR NEWTONSIM
set -u
out=$1 sim=$2
here=$(dirname "$0")
work=$(mktemp -d "${TMPDIR:-/tmp}/newtonobjects_test.XXXXXX")
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../../support/wine/testlib.sh"
run_timeout=240

# In the process: every check, and a walk over 10,000 entries.
dir=$(mktemp -d "$work/sim.XXXX")
(cd "$dir" && NEWTON_WALK=10000 DIL2_TRACE="Z:${dir//\//\\}\\trace.txt" WINEDEBUG=+debugstr \
  run "$out/plugins_newtonobj.exe" 2>"$dir/debug.txt")
rc=$?
expected=$(cat "$here/newtonobj_expected.txt")
# (the traced object's DebugID depends on how many objects came before it)
got=$(tr -d '\r' <"$dir/result.txt" 2>/dev/null | grep -v '^traced_object=')
if [ "$rc" -eq 0 ] && [ "$got" = "$expected" ]; then pass "objects, stores and cursors on the simulated device"; else
  fail "objects, stores and cursors (exit $rc)"; diff <(echo "$expected") <(echo "$got"); fi

texts=$(debug_texts "$dir/debug.txt")
oops=$(grep -cF 'OOPS - no session in cursor!\n' <<<"$texts")
# Each close of a cursor without a session says so, the destructor's too:
# the cursor closed twice (2, and 1 more when it goes), the one that never
# had a session (1), the one closed after its connection went (1), the walk's
# first cursor (1).
if [ "$oops" -eq 5 ]; then pass "closing without a session says so"; else fail "OOPS lines: $oops"; fi
if grep -qF '### Error -48050 ###' <<<"$texts"; then pass "a refused move is reported"; else fail "no report of the refused move"; fi

# The object-creation trace of one object, by its DebugID.
id=$(sed -n 's/^traced_object=\([0-9]*\)\r\{0,1\}$/\1/p' "$dir/result.txt")
for want in "obj $id created (total: " "dilObjConst2 called on $id (current type: -2)" "destructing $id..." \
  "... destruct of $id done"; do
  if [ -n "$id" ] && grep -qF -- "$want" <<<"$texts"; then pass "trace: $want"; else fail "trace lacks: $want"; fi
done

# The device sees only the queries made with both arguments, and disposes
# only cursors whose connection is still there, once each.
trace=$(tr -d '\r' <"$dir/trace.txt" 2>/dev/null)
queries=$(grep -c '^PD_Query(' <<<"$trace")
disposals=$(grep -c '^PD_DisposeCursor(' <<<"$trace")
if [ "$queries" -eq 4 ]; then pass "queries sent: 4"; else fail "queries sent: $queries"; fi
if [ "$disposals" -eq 3 ]; then pass "cursors disposed: 3"; else fail "cursors disposed: $disposals"; fi

# Over TCP: a walk of 1,000 entries; a third of them deleted.
port=$(free_port)
"$sim" --tcp "$port" --state "$work/state.txt" --wait 60 &
simpid=$!
dir=$(mktemp -d "$work/tcp.XXXX")
(cd "$dir" && NEWTON_TEST_PORT=$port NEWTON_WALK=1000 run "$out/plugins_newtonobj.exe")
rc=$?
wait "$simpid"
simrc=$?
got=$(tr -d '\r' <"$dir/result.txt" 2>/dev/null)
tcp_expected="startup=0
tcp_opens=1
tcp_request=1
walk_soup=1
walk_added=1000
walk_count=1000
walk_forward=1000
walk_changed=100
walk_backward=1000
walk_deleted=334
walk_left=666
walk_marks=66
walk_reported=0 0
walk_first_gone=1
records_left=0
done"
if [ "$rc" -eq 0 ] && [ "$got" = "$tcp_expected" ]; then pass "the walk over TCP"; else
  fail "the walk over TCP (exit $rc)"; diff <(echo "$tcp_expected") <(echo "$got"); fi
state=$(cat "$work/state.txt" 2>/dev/null)
if [ "$simrc" -eq 0 ] && grep -qx 'status=walked' <<<"$state" && grep -qx 'soup Internal/Walk entries=666' <<<"$state"; then
  pass "the simulator holds what the walk left"
else
  fail "the simulator's state (exit $simrc): $state"
fi

finish_tests
