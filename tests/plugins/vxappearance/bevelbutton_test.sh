#!/usr/bin/env bash
# Bevel buttons in a window under Wine, driven by the UI driver: the event
# and receiver sequence of clicks on push, toggle and sticky buttons, a
# press released outside, the pop-up menu chosen and dismissed, Alt+Q,
# handlers that take the press and a handler that closes the window; pixels
# of the bevel rings and the down face, a caption at TextSize 0 against one
# at 12, a disabled button. With "themed" the application runs
# as a copy that Wine reports Windows XP to (its visual style is active in
# the test prefix): the same events, the buttons drawn by the style.
# usage: bevelbutton_test.sh BUILD_DIR UIDRIVER_EXE [classic|themed]
set -u
out=$1 driver=$2 mode=${3:-classic}
work=$(mktemp -d "${TMPDIR:-/tmp}/bevel_test.XXXXXX")
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../../support/wine/testlib.sh"

pixel() { run "$driver" pixel "$window" "$1" "$2" | tr -d '\r'; }
click() { run "$driver" click "$window" "$1" "$2" >/dev/null; }

dir=$work/run
mkdir -p "$dir"
app_exe=$out/bevel_app.exe
if [ "$mode" = themed ]; then
  app_exe=$work/bevel_xp.exe
  cp "$out/bevel_app.exe" "$app_exe"
  run wine reg add 'HKCU\Software\Wine\AppDefaults\bevel_xp.exe' /v Version /d winxp /f >/dev/null 2>&1
fi
(cd "$dir" && run "$app_exe") &
app=$!
window=$(run "$driver" find --title BevelButtons --timeout 60 | tr -d '\r')
run "$driver" sync "$window" 30 >/dev/null
colour() { sed -n "s/^$1=//p" "$dir/result.txt" | tr -d '\r'; }
hex() { printf '%06X' "$1"; }
face=$(hex "$(colour face)") shadow=$(hex "$(colour shadow)") highlight=$(hex "$(colour highlight)")

# The toggle (140, 40, 80 x 24, Bevel 2): the black frame, three light rings,
# then the face.
rings="$(pixel 140 52) $(pixel 141 52) $(pixel 142 52) $(pixel 143 52) $(pixel 144 52)"
# Inside the frames of the bottom row (40, 140 and 240, 165, 80 x 24): the
# captions at TextSize 0 and 12, and the disabled button's.
inside() { run "$driver" "$1" "$window" $(($2 + 3)) 168 74 18 "$3" | tr -d '\r'; }
zero_ink=$(inside count 40 000000) zero_box=$(inside bbox 40 000000)
twelve_ink=$(inside count 140 000000) twelve_box=$(inside bbox 140 000000)
disabled_black=$(run "$driver" count "$window" 240 165 80 24 000000 | tr -d '\r')
disabled_shadow=$(inside count 240 "$shadow") disabled_light=$(inside count 240 "$highlight")

click 60 50          # push: receivers b and a; a removes itself
click 60 50          # push again: only b
toggle_edge_off=$(pixel 141 52)
click 160 50         # toggle on
down_face=$(pixel 145 45)
toggle_edge_on=$(pixel 141 52)
click 160 50         # toggle off
run "$driver" drag "$window" 160 50 300 140 >/dev/null   # released outside: nothing
click 260 50         # sticky on
click 260 50         # sticky stays on
# The menu runs inside the press: the click waits for it.
run "$driver" click "$window" 60 100 >/dev/null &
clicker=$!
run "$driver" popupmenu 2 >/dev/null || fail "no pop-up menu to choose from"
wait "$clicker"
run "$driver" click "$window" 60 100 >/dev/null &
clicker=$!
run "$driver" popupmenu none >/dev/null || fail "no pop-up menu to dismiss"
wait "$clicker"
run "$driver" keys "$window" alt+q >/dev/null
run "$driver" sync "$window" 30 >/dev/null
click 280 100        # handled: down and up answer true, no Action, receiver b
click 60 135         # closer: its Action handler closes the window
wait "$app"
status=$?

if [ "$mode" = themed ]; then
  # The style draws no black frame; a checked button gets the style's edge
  # where an unchecked one shows the window's background, and the style's
  # face, not the classic down face (after three buttons made and released
  # before the window showed, the style is still open for its buttons).
  if [ "${rings%% *}" != 000000 ] && [ "$toggle_edge_off" = "$face" ] && [ "$toggle_edge_on" != "$face" ] &&
    [ "$down_face" != "$shadow" ]; then
    pass "themed: the style's faces, no classic frame"
  else
    fail "themed pixels: left edge ${rings%% *}, toggle edge off $toggle_edge_off on $toggle_edge_on (face $face), down face $down_face (classic $shadow)"
  fi
else
  expected_rings="000000 $highlight $highlight $highlight $face"
  if [ "$rings" = "$expected_rings" ] && [ "$down_face" = "$shadow" ]; then
    pass "bevel rings and the down face"
  else
    fail "pixels: rings '$rings' (expected '$expected_rings'), down face $down_face (expected $shadow)"
  fi
fi

# TextSize 0 draws as 12: the same ink in the same place (100 pixels apart).
shifted=$(echo "$zero_box" | awk -F, '{ printf "%d,%d,%d,%d", $1 + 100, $2, $3 + 100, $4 }')
if [ "$zero_ink" -gt 0 ] && [ "$zero_ink" = "$twelve_ink" ] && [ "$shifted" = "$twelve_box" ]; then
  pass "TextSize 0 draws the caption at 12"
else
  fail "TextSize 0: ink $zero_ink at $zero_box, TextSize 12: ink $twelve_ink at $twelve_box"
fi
# Disabled: no black frame or caption; the caption etched in highlight and shadow.
if [ "$disabled_black" = 0 ] && [ "$disabled_shadow" -gt 0 ] && [ "$disabled_light" -gt 0 ]; then
  pass "disabled: etched caption, no black"
else
  fail "disabled: $disabled_black black, $disabled_shadow shadow and $disabled_light highlight pixels"
fi

expected="rows=a,b,c,d
rows=b,c,D
missing_row=1
rows=
font=Arial
font=Helvetica Neue
font=Times New Roman
font=MS Sans Serif
menu_value_wrapped=-25536
running
push:down=0
at_x=20
at_y=10
push:action=0
perform_b
perform_a
push:down=0
at_x=20
at_y=10
push:action=0
perform_b
toggle:down=0
at_x=20
at_y=10
toggle:action=1
toggle:down=1
at_x=20
at_y=10
toggle:action=0
toggle:down=0
at_x=20
at_y=10
sticky:down=0
at_x=20
at_y=10
sticky:action=1
sticky:down=1
at_x=20
at_y=10
sticky:action=1
menu:down=0
at_x=20
at_y=10
menu:action=0
menu_value=2
menu:down=0
at_x=20
at_y=10
quit:action=0
handled:down=0
at_x=20
at_y=10
handled:up=0
perform_b
closer:down=0
at_x=20
at_y=10
closer:action=0
perform_b
done"
got=$(tr -d '\r' <"$dir/result.txt" | grep -v '^\(face\|shadow\|highlight\)=')
if [ "$got" = "$expected" ]; then
  pass "bevel buttons: events, receivers, menu, accelerator, rows and fonts"
else
  fail "bevel buttons: events"
  diff <(echo "$expected") <(echo "$got")
fi
[ "$status" -eq 0 ] || fail "the application ended with $status"
finish_tests
