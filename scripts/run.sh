#!/usr/bin/env bash
# Installs what is missing, builds, and runs the histogram application under
# Wine. With a display it simply starts the program. Without one it runs a
# headless demo under Xvfb: it writes a sample file of 100,000 values drawn
# from a fixed seed, chooses File > Open through the real dialog, prints the
# seven fields, and leaves "Output.txt" and a screenshot of the window with
# its histogram in demo-output/.
set -euo pipefail
trap 'echo "run.sh: failed at line $LINENO" >&2' ERR
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VX_BUILD_DIR:-$root/build}

"$root/scripts/setup.sh"
"$root/scripts/build.sh" >/dev/null

app="$build/win32/app/histogram.exe"
driver="$build/win32/tests/support/win32/uidriver.exe"
env_script="$root/tests/support/wine/wine-env.sh"
export VX_WINE_STATE="$build/run-wine"

if [ -n "${DISPLAY:-}" ] && [ -z "${CI:-}" ]; then
  "$env_script" start >/dev/null
  exec "$env_script" run "$app"
fi

out="$root/demo-output"
rm -rf "$out"
mkdir -p "$out"
# "Output.txt" is written beside the executable: run a copy in demo-output.
cp "$app" "$out/histogram.exe"
"$build/host/tools/samplegen" 100000 1904 50 12 >"$out/sample.txt"

trap '"$env_script" stop' EXIT
unset DISPLAY
"$env_script" start >/dev/null
display=$(cat "$VX_WINE_STATE/display")
# No window manager runs on this display: Wine draws the windows' frames,
# titles and menu bars itself, so that the screenshot shows them.
"$env_script" run reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1 || true
drive() { "$env_script" run "$driver" "$@" | tr -d '\r'; }

(cd "$out" && "$env_script" run "$out/histogram.exe" 2>>"$VX_WINE_STATE/histogram.log") &
app_pid=$!
window=$(drive find --title Untitled --timeout 60)
sample=$(winepath -w "$out/sample.txt" 2>/dev/null || echo "Z:${out//\//\\}\\sample.txt")
drive command "$window" 1000 >/dev/null
drive filedialog --timeout 30 --name "$sample" --press ok >/dev/null
drive find --title sample.txt --timeout 120 >/dev/null
# The title changes before the output file and sigma; wait for the last field.
for _ in $(seq 1 100); do
  fields=$(drive children "$window" | cut -d'|' -f2)
  [ "$(sed -n 14p <<<"$fields")" != "0" ] && break
  sleep 0.2
done
sleep 1
drive screenshot "$window" "$(winepath -w "$out/screenshot.bmp" 2>/dev/null)" --window >/dev/null
convert "$out/screenshot.bmp" "$out/screenshot.png" && rm -f "$out/screenshot.bmp"
drive close "$window" >/dev/null
wait "$app_pid" || true
rm -f "$out/histogram.exe"

echo "Histogram of demo-output/sample.txt (100,000 values):"
mapfile -t f <<<"$fields"
printf '  %s %s\n  Min: %s\n  Max: %s\n  Mean: %s\n  Median: %s\n  %s\n  Sigma: %s\n' \
  "Num:" "${f[11]}" "${f[0]}" "${f[1]}" "${f[8]}" "${f[9]}" "${f[5]}" "${f[13]}"
echo "Counts: demo-output/Output.txt ($(wc -l <"$out/Output.txt") lines)"
echo "Screenshot: demo-output/screenshot.png"
