#!/usr/bin/env bash
# The seven small appearance controls in a window under Wine: their pixels
# (the triangle collapsed and expanded, a 40-pixel-high LittleArrows, an
# image well with a picture larger than itself, PopupArrow facings 8 and 3,
# a pressed placard, separators of three shapes), a triangle press released
# outside, the arrows' repetition while held, and chasing arrows that stop
# while hidden; with a bevel button's icon beside them (VX_KEEP_SCREENSHOT
# names a file to keep the window's screenshot in).
# With "themed" the application runs as a copy that Wine reports Windows XP
# to: the arrows, separators and bevel button are drawn by the visual style
# (Wine's style draws no toolbar separators), the rest as before.
# usage: smallcontrols_test.sh BUILD_DIR UIDRIVER_EXE [classic|themed]
set -u
out=$1 driver=$2 mode=${3:-classic}
work=$(mktemp -d "${TMPDIR:-/tmp}/smallcontrols_test.XXXXXX")
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../../support/wine/testlib.sh"

pixel() { run "$driver" pixel "$window" "$1" "$2" | tr -d '\r'; }
black() { run "$driver" count "$window" "$1" "$2" "$3" "$4" 000000 | tr -d '\r'; }
click() { run "$driver" click "$window" "$1" "$2" >/dev/null; }
# check NAME GOT EXPECTED
check() { if [ "$2" = "$3" ]; then pass "$1"; else fail "$1: got '$2', expected '$3'"; fi; }

dir=$work/run
mkdir -p "$dir"
app_exe=$out/others_app.exe
if [ "$mode" = themed ]; then
  app_exe=$work/others_xp.exe
  cp "$out/others_app.exe" "$app_exe"
  run wine reg add 'HKCU\Software\Wine\AppDefaults\others_xp.exe' /v Version /d winxp /f >/dev/null 2>&1
fi
(cd "$dir" && run "$app_exe") &
app=$!
window=$(run "$driver" find --title SmallControls --timeout 60 | tr -d '\r')
run "$driver" sync "$window" 30 >/dev/null
value() { sed -n "s/^$1=//p" "$dir/result.txt" | tr -d '\r'; }
hex() { printf '%06X' "$1"; }
face=$(hex "$(value face)") shadow=$(hex "$(value shadow)") highlight=$(hex "$(value highlight)")

collapsed=$(pixel 35 32)
check "image well: picture from the inner corner, clipped; grey, black and white edges" \
  "$(pixel 132 32) $(pixel 159 59) $(pixel 160 45) $(pixel 161 45) $(pixel 130 45)" \
  "FF0000 FF0000 000000 FFFFFF 999999"
check "pop-up arrows: facing 8 draws nothing, facing 3 a triangle" "$(black 180 30 10 10) $(pixel 204 31)" "0 000000"
check "placard pressed: frame, highlight edge, shadow face" "$(pixel 30 100) $(pixel 31 100) $(pixel 50 100)" \
  "000000 $highlight $shadow"
separators="$(pixel 125 100) $(pixel 126 100) $(pixel 160 85) $(pixel 160 86) $(pixel 195 85) $(pixel 196 85)"
if [ "$mode" = themed ]; then
  check "separators: drawn by the style, not as classic lines" "$separators" "$face $face $face $face $face $face"
else
  check "separators: 10 x 40 and 10 x 10 vertical, 40 x 10 horizontal" "$separators" \
    "$shadow $highlight $shadow $highlight $shadow $highlight"
fi
arrows_frame="$(pixel 60 30) $(pixel 72 52) $(pixel 66 60)"
# The bevel button (120, 130, 100 x 30): its 16 x 16 icon at the inner left
# edge + IconDX 4, centred vertically (y 137), the caption to its right. The
# inner rectangle is inside the bevel ring (x 122) classic, inside the
# frame (x 121) themed.
icon_x=126
[ "$mode" = themed ] && icon_x=125
check "bevel button icon: placed by IconAlign and IconDX" \
  "$(pixel $((icon_x - 1)) 138) $(pixel $icon_x 137) $(pixel $((icon_x + 15)) 152) $(pixel $((icon_x + 16)) 152)" \
  "$face 0000FF 0000FF $face"
run "$driver" screenshot "$window" "$work/all.bmp" >/dev/null
[ -n "${VX_KEEP_SCREENSHOT:-}" ] && cp "$work/all.bmp" "$VX_KEEP_SCREENSHOT"

click 35 35                                        # expands: Action with Value 1
expanded=$(pixel 35 32)
run "$driver" drag "$window" 35 35 200 140 >/dev/null   # released outside: nothing
click 66 65                                        # below the arrows' 23 pixels: nothing
run "$driver" drag "$window" 66 35 66 36 40 25 >/dev/null   # up held about a second
click 66 45                                        # down once
click 40 90                                        # hides the chasing arrows
sleep 0.5
click 40 90                                        # shows them
sleep 0.5
chasing=$(black 90 30 16 16)
run "$driver" close "$window" >/dev/null
wait "$app"

check "disclosure triangle: collapsed, then expanded" "$collapsed $expanded" "$face 000000"
if [ "$mode" = themed ]; then
  check "little arrows: drawn by the style, no classic frame; nothing below 23 pixels" \
    "$([ "${arrows_frame%% *}" != 000000 ] && echo styled) ${arrows_frame##* }" "styled $face"
else
  check "little arrows 40 high: drawn in the top 13 x 23 only" "$arrows_frame" "000000 000000 $face"
fi
got=$(tr -d '\r' <"$dir/result.txt")
check "triangle: one Action, released outside keeps Value" "$(grep -c '^triangle_action=' <<<"$got") $(grep '^triangle_action=' <<<"$got")" "1 triangle_action=1"
check "little arrows: one Down" "$(grep -c '^down_ms=' <<<"$got")" "1"
ups=$(sed -n 's/^up_ms=//p' <<<"$got" | tr '\n' ' ')
# Up at once, nothing for the first 25 ticks of 16 ms, then at most one
# repeat per drag and never two within 15 ms.
if awk -v list="$ups" 'BEGIN {
      n = split(list, t, " "); if (n < 3 || t[1] != 0 || t[2] < 385) exit 1
      for (i = 3; i <= n; ++i) if (t[i] - t[i - 1] <= 15) exit 1
      exit 0 }'; then
  pass "little arrows held: Up at once, repeats after the delay, at most every 15 ms ($ups)"
else
  fail "little arrows repeat times: $ups"
fi
frames=$(sed -n 's/^frame=//p' <<<"$got" | tr '\n' ' ')
read -r hidden_at shown_at <<<"$frames"
check "chasing arrows: no frame while hidden ($frames)" "$shown_at" "$hidden_at"
if [ "${chasing:-0}" -gt 0 ]; then pass "chasing arrows drawn when shown again"; else fail "chasing arrows not drawn: $chasing"; fi
check "placard events: control-relative point, MouseUp after a taken press" \
  "$(grep -c '^card_down_x=10$' <<<"$got") $(grep -c '^card_up=' <<<"$got")" "2 2"
finish_tests
