#!/usr/bin/env bash
# Runs the socket test application under Wine and compares its result lines.
# Every connection stays on 127.0.0.1; the one name used, "localhost", must
# come from the hosts file so that no look-up leaves the machine.
# usage: sockets_test.sh APP_EXE
set -u
app=$1
if ! grep -Eq '^[[:space:]]*127\.0\.0\.1[[:space:]].*\blocalhost\b' /etc/hosts; then
  echo "FAIL: /etc/hosts does not map localhost to 127.0.0.1"
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && timeout 240 "$VX_WINE_ENV" run "$app")
rc=$?
expected="instance size 32
both ways connected 1
server state 5
client state 5
remote address is loopback 1
server got hello from client
client got reply from server
client events CSD
server events CDS
plug-in events of the client 13
plug-in events after asking 0
lookahead keeps the bytes 1
read 4 1
read beyond the buffer 1
refused events E
refused code 101
refused message Winsock error 10061
refused state 0
empty address events E
empty address code 101
closing peer client events CDE
closing peer bytes before the close 300000
closing peer bytes wrong 0
closing peer code 102
closing peer state 1
plain peer bytes lost 0
plain peer bytes wrong 0
plain peer client events CDE
slow reader bytes 8388608
slow reader bytes wrong 0
slow reader server events CS
several clients connected 1
server heard first
client heard to first
server heard second
client heard to second
server heard third
client heard to third
closed in handler events CD
closed in handler state 0
released in handler gone 1
poll in handler bytes 200000
poll in handler deepest 1
reconnected writer events CECS
second server heard written after reconnecting
soak connections 1000
soak handle growth 0
soak windows 0
soak windows open 0
soak memory grew past 256 KB 0
no answer events E
no answer code 101
no answer message Server isn't responding
no answer not before 25 seconds 1
done"
got=$(tr -d '\r' < "$work/result.txt" 2>/dev/null)
if [ "$rc" -ne 0 ]; then echo "FAIL: exit code $rc"; echo "$got"; exit 1; fi
if [ "$got" != "$expected" ]; then
  echo "FAIL: socket results differ"
  diff <(echo "$expected") <(echo "$got")
  exit 1
fi
echo "PASS: sockets on the loopback interface"
