#!/usr/bin/env bash
# DIL2.dll under Wine: a desktop program listens on TCP on this machine and
# the simulator program dials it; the same program through the in-process
# "sim" tool; the call trace file.
# usage: dil2_test.sh CLIENT_EXE NEWTONSIM
set -u
client=$1 sim=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/dil2_test.XXXXXX")
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../../../support/wine/testlib.sh"

expected() {
  cat <<EOT
startup=0 0 0
has_tcp=1 has_serial=1 has_adsp=0 has_sim=1
create=0
listen=0
state=4
accept=0
session=0
name=0 $1
info=0 480 $2
status=0
add=-98606 0 device=-48123
add_again=0 42
dispose=0
disconnect=0
endpoint_dispose=0 twice=-98901
shutdown=0 0 0
EOT
}

# TCP: the simulator program dials the port the client listens on.
port=$(free_port)
"$sim" --tcp "$port" --options "name=Wine Test;info=7:240;fail=cgfn:-48123" --state "$work/state.txt" --wait 60 &
simpid=$!
got=$(cd "$work" && DIL2_TRACE="Z:${work//\//\\}\\trace.txt" run "$client" tcp "$port" | tr -d '\r')
wait "$simpid"
simrc=$?
if [ "$got" = "$(expected 'Wine Test' 240)" ]; then pass "a session over TCP with the simulator program"; else
  fail "a session over TCP with the simulator program"; diff <(expected 'Wine Test' 240) <(echo "$got"); fi
state=$(cat "$work/state.txt" 2>/dev/null)
if [ "$simrc" -eq 0 ] && grep -qx 'status=Hello from Wine' <<<"$state" && grep -qx 'requests=7' <<<"$state"; then
  pass "the simulator's state after the session"
else
  fail "the simulator's state (exit $simrc): $state"
fi
# The trace holds every call in order with its arguments and results.
trace=$(tr -d '\r' <"$work/trace.txt" 2>/dev/null)
for want in "CD_CreateTCP(&0x10001, $port) -> 0" 'CD_GetState(0x10001) -> 4' \
  'PD_CreateSession(&0x10001, ptr, ptr, ptr, null, ptr) -> 0' \
  'PD_CallGlobalFunction(0x10001, "Add", 0x' 'PD_GetNewtonError(0x10001) -> -48123' 'CD_Dispose(0x10001) -> -98901'; do
  if grep -qF -- "$want" <<<"$trace"; then pass "trace: $want"; else fail "trace lacks: $want"; fi
done
order=$(grep -oE '^(CD_StartListening|CD_Accept|PD_CreateSession|PD_Dispose|CD_Disconnect)' <<<"$trace" | tr '\n' ' ')
if [ "$order" = "CD_StartListening CD_Accept PD_CreateSession PD_Dispose CD_Disconnect " ]; then pass "trace order"; else
  fail "trace order: $order"; fi

# The in-process tool: the same session without a second program.
got=$(cd "$work" && run "$client" sim "name=Inside;info=7:320;fail=cgfn:-48123" | tr -d '\r')
if [ "$got" = "$(expected Inside 320)" ]; then pass "a session through the sim tool"; else
  fail "a session through the sim tool"; diff <(expected Inside 320) <(echo "$got"); fi

finish_tests
