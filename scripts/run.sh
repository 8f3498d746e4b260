#!/usr/bin/env bash
# Installs what is missing, builds, and runs the application under Wine.
# With a display it simply starts the program. Without one it runs a
# headless demo under Xvfb: the program's results and a screenshot of its
# window go to demo-output/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VX_BUILD_DIR:-$root/build}

"$root/scripts/setup.sh"
"$root/scripts/build.sh" >/dev/null

app="$build/win32/app/demo.exe"
driver="$build/win32/tests/driver/uidriver.exe"
env_script="$root/tests/wine/wine-env.sh"
export VX_WINE_STATE="$build/run-wine"

if [ -n "${DISPLAY:-}" ] && [ -z "${CI:-}" ]; then
  "$env_script" start >/dev/null
  exec "$env_script" run "$app"
fi

out="$root/demo-output"
mkdir -p "$out"
trap '"$env_script" stop' EXIT
unset DISPLAY
"$env_script" start >/dev/null
display=$(cat "$VX_WINE_STATE/display")

(cd "$out" && "$env_script" run "$app") &
app_pid=$!
"$env_script" run "$driver" dialog --timeout 60 --press none >/dev/null
DISPLAY=$display import -window root -crop 640x480+320+272 "$out/screenshot.png" 2>/dev/null ||
  DISPLAY=$display import -window root "$out/screenshot.png"
"$env_script" run "$driver" dialog --timeout 10 --press ok >/dev/null
wait "$app_pid"

echo "Results (demo-output/demo-result.txt):"
tr -d '\r' <"$out/demo-result.txt"
echo "Screenshot: demo-output/screenshot.png"
