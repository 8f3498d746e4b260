#!/usr/bin/env bash
# newtonlink under Wine against the simulated device: the newton test image
# with the simulator program dialling its TCP port, its debugger output and
# DIL2.dll's call trace; and the same image without DIL2.dll beside it.
# usage: newtonlink_test.sh BUILD_DIR NEWTONSIM
set -u
out=$1 sim=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/newtonlink_test.XXXXXX")
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../../support/wine/testlib.sh"

expected=$(cat "$(dirname "$0")/newtonlink_expected.txt")

port=$(free_port)
"$sim" --tcp "$port" --options "name=TCP Device" --state "$work/state.txt" --wait 60 &
simpid=$!
dir=$(mktemp -d "$work/run.XXXX")
(cd "$dir" && NEWTON_TEST_PORT=$port DIL2_TRACE="Z:${dir//\//\\}\\trace.txt" WINEDEBUG=+debugstr \
  run "$out/plugins_newton.exe" 2>"$dir/debug.txt")
rc=$?
wait "$simpid"
simrc=$?
got=$(tr -d '\r' <"$dir/result.txt" 2>/dev/null)
if [ "$rc" -eq 0 ] && [ "$got" = "$expected" ]; then pass "newtonlink against the simulated device"; else
  fail "newtonlink against the simulated device (exit $rc)"; diff <(echo "$expected") <(echo "$got"); fi
state=$(cat "$work/state.txt" 2>/dev/null)
if [ "$simrc" -eq 0 ] && grep -qx 'status=over TCP' <<<"$state"; then pass "the simulator program saw the session"; else
  fail "the simulator program (exit $simrc): $state"; fi

texts=$(debug_texts "$dir/debug.txt")
for want in '\n### Error -48020 ###\n' '\n### Error -50 ###\n' '\n### Error -48030 ###\n' \
  '<<< ShowLeaks() only works with Debugging version of DIL APIs! >>>\n' 'pipe write: ' 'pipe read: ' \
  ' \xa5\xa5\xa5 Read error: -28!\n' ' \xa5\xa5\xa5 Write error: -28!\n'; do
  if grep -qF -- "$want" <<<"$texts"; then pass "debugger output: $want"; else fail "debugger output lacks: $want"; fi
done

# The calls newtonlink makes, in order, with their arguments.
trace=$(tr -d '\r' <"$dir/trace.txt" 2>/dev/null)
first=$(grep -oE '^[A-Z]{2}_[A-Za-z]+' <<<"$trace" | head -3 | tr '\n' ' ')
if [ "$first" = "CD_Startup PD_Startup FD_RealStartup " ]; then pass "start-up order"; else fail "start-up order: $first"; fi
for want in 'FD_RealStartup(0, 8) -> 0' 'CD_CheckCTB("") -> ' 'CD_CreateADSP(&0x0, "zone", null) -> ' \
  'CD_CreateCTB(&0x' 'PD_CreateSession(&0x' 'PD_GetNewtonError(0x' "CD_CreateTCP(&0x" "$port) -> 0"; do
  if grep -qF -- "$want" <<<"$trace"; then pass "trace: $want"; else fail "trace lacks: $want"; fi
done

# Without DIL2.dll beside it the plug-in still registers its classes and
# every call answers the library's absence.
bare=$(mktemp -d "$work/bare.XXXX")
cp "$out/plugins_newton.exe" "$bare/"
(cd "$bare" && run "$bare/plugins_newton.exe")
got=$(tr -d '\r' <"$bare/result.txt" 2>/dev/null)
bare_expected="startup=-98950
has_adsp=0
has_serial=0
has_tcp=0
has_ctb_sim=0
has_ctb_empty=0
bare_pipe_error=-98950
bare_tcp_opens=0
bare_tcp_error=-98950
bare_session_error=-98950
bare_new_session_nil=1
bare_new_session_error=-98950
bare_connect=0
bare_connect_error=-98950
bare_name_nil=1
bare_memory=0
done"
if [ "$got" = "$bare_expected" ]; then
  pass "without DIL2.dll: codes, not a crash"
else
  fail "without DIL2.dll"; diff <(echo "$bare_expected") <(echo "$got")
fi

finish_tests
