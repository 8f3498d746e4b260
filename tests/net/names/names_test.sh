#!/usr/bin/env bash
# Host names beyond "localhost". The test application runs inside a network
# namespace of its own (only the loopback interface, brought up here) and a
# mount namespace of its own, where a private hosts file maps a made-up name
# to 127.0.0.1 and the name service reads nothing but that file: no packet
# and no name query can leave the machine. Wine runs there with a server of
# its own, on a throw-away overlay of the test prefix.
# usage: names_test.sh APP_EXE
# Exit code 77 (skipped) when the namespaces cannot be made here.
set -u

inside() {
  local app=$1 work=$2 prefix=$VX_WINE_STATE/prefix
  set -e
  ip link set lo up
  printf '127.0.0.1 localhost\n127.0.0.1 vx-test-host.invalid\n' >"$work/hosts"
  printf 'hosts: files\n' >"$work/nsswitch.conf"
  : >"$work/resolv.conf"
  mount --bind "$work/hosts" /etc/hosts
  mount --bind "$work/nsswitch.conf" /etc/nsswitch.conf
  # No name server either, should anything still ask one.
  if [ -f /etc/resolv.conf ]; then mount --bind "$work/resolv.conf" /etc/resolv.conf; fi
  # The prefix as it is, with every write of this run kept aside; without the
  # outer server's address Wine starts a server inside the namespaces.
  mkdir "$work/upper" "$work/overlay" "$work/run"
  mount -t overlay overlay -o "lowerdir=$prefix,upperdir=$work/upper,workdir=$work/overlay" "$prefix"
  rm -f "$prefix/wineserver"
  set +e
  (cd "$work/run" && timeout 120 "$VX_WINE_ENV" run "$app")
  local rc=$?
  "$VX_WINE_ENV" run wineserver -k 2>/dev/null
  tr -d '\r' <"$work/run/result.txt" >"$work/result.txt" 2>/dev/null
  return $rc
}

if [ "${1:-}" = "--inside" ]; then
  shift
  inside "$@"
  exit $?
fi

app=$1
for tool in unshare ip mount; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done
if ! unshare --net --mount true 2>/dev/null; then
  echo "SKIP: cannot make network and mount namespaces here (needs root or CAP_SYS_ADMIN)"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/names_test.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/probe" "$work/probe/lower" "$work/probe/upper" "$work/probe/work"
if ! unshare --net --mount sh -c "ip link set lo up && mount -t overlay overlay \
      -o lowerdir=$work/probe/lower,upperdir=$work/probe/upper,workdir=$work/probe/work $work/probe/lower" 2>/dev/null; then
  echo "SKIP: inside the namespaces the loopback interface cannot be brought up or an overlay cannot be mounted"
  exit 77
fi
unshare --net --mount bash "$0" --inside "$app" "$work"
rc=$?
expected="made-up name connected 1
made-up name remote address 127.0.0.1
made-up name server got hello
made-up name client got reply
made-up name client events CSD
name in other letter case connected 1
name in other letter case remote address 127.0.0.1
name in other letter case server got hello
name in other letter case client got reply
name in other letter case client events CSD
unknown name events E
unknown name code 101
unknown name message Can't locate server
unknown name state 0
done"
got=$(cat "$work/result.txt" 2>/dev/null)
if [ "$rc" -ne 0 ]; then echo "FAIL: exit code $rc"; echo "$got"; exit 1; fi
if [ "$got" != "$expected" ]; then
  echo "FAIL: host-name results differ"
  diff <(echo "$expected") <(echo "$got")
  exit 1
fi
echo "PASS: host names from a private hosts file, in a private network namespace"
