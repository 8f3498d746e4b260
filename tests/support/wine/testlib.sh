# Helpers the Wine test scripts share; source it near the top of a script.
# The script reports with pass/fail (counted in $passed and $failed) and ends
# with `finish_tests`, which prints the count and returns non-zero on a failure.
# `run` starts a program in the test run's Wine environment ($VX_WINE_ENV),
# bounded to $run_timeout seconds (120 unless the script sets it).
passed=0 failed=0
run_timeout=120

run() { timeout "$run_timeout" "$VX_WINE_ENV" run "$@"; }
pass() { echo "PASS: $1"; passed=$((passed + 1)); }
fail() { echo "FAIL: $1"; failed=$((failed + 1)); }
expect() { if [ "$2" == "$3" ]; then pass "$1"; else fail "$1: got '$2', want '$3'"; fi; }
# Wine's drive Z: is the host's root folder.
winpath() { echo "Z:${1//\//\\}"; }
# The texts a process sent to the debugger output (WINEDEBUG=+debugstr), one call a line.
debug_texts() { sed -n 's/^.*:debugstr:OutputDebugStringA "\(.*\)"\r\{0,1\}$/\1/p' "$1"; }
# A loopback port nothing listens on now.
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
finish_tests() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
