#!/usr/bin/env bash
# Drives the UI test application under Wine: placement, pane texts, control
# lookup by name in any letter case, control arrays, canvas pixels of every
# drawing operation, the port's defaults and text metrics, mouse events of
# the window and a canvas, the menu command and its Ctrl+O shortcut, a
# grayed item's shortcut, the resize rule, Quit, and closing the last window. Screenshots (PNG) of the window
# go to the artifacts folder.
# usage: ui_window_test.sh APP_EXE UIDRIVER_EXE ARTIFACT_DIR
set -u
exe=$1 driver=$2 artifacts=$3
mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../support/wine/testlib.sh"

drv() { run "$driver" "$@" | tr -d '\r'; }
# found TITLE SECONDS: a window with that title appears in time.
found() { [[ "$(drv find --title "$1" --timeout "$2")" != no* ]]; }
has_child() {
  if grep -qxF "$2" <<<"$children"; then pass "$1"; else
    fail "$1: no child '$2' in:"
    echo "$children"
  fi
}
screenshot() {
  # Wine's drive Z: is the host's root folder.
  drv screenshot "$hwnd" "Z:$artifacts/$1.bmp" >/dev/null
  if [ -s "$artifacts/$1.bmp" ] && command -v convert >/dev/null; then
    convert "$artifacts/$1.bmp" "$artifacts/$1.png" && rm -f "$artifacts/$1.bmp"
  fi
}
# pixels NAME X,Y=RRGGBB...
pixels() {
  local name=$1 bad=""
  shift
  for spec in "$@"; do
    local xy=${spec%=*} want=${spec#*=}
    local got
    got=$(drv pixel "$hwnd" "${xy%,*}" "${xy#*,}")
    [ "$got" == "$want" ] || bad="$bad $xy=$got(want $want)"
  done
  if [ -z "$bad" ]; then pass "$name"; else fail "$name:$bad"; fi
}

(cd "$work" && run "$exe") &
app=$!
hwnd=$(drv find --title Untitled --timeout 60)
if [ -z "$hwnd" ] || [[ "$hwnd" == no* ]]; then
  # The application renames its window when a menu item of another class was accepted.
  if found "Stray menu item" 1; then fail "a menu item of another class is refused"; else fail "window appears"; fi
  kill "$app" 2>/dev/null
  echo "$passed passed, $failed failed"
  exit 1
fi
sleep 1

# Frame 0 with Placement 0 takes placement 4: 10 right and 50 down.
expect "placement 4 and client size" "$(drv client "$hwnd")" "651,386,10,50"

children=$(drv children "$hwnd")
has_child "static text pane shows its caption" "VX_Pane|Min:|30,337,32,20"
has_child "canvas pane" "VX_CanvasPane||0,0,650,305"
has_child "first member of the control array" "VX_Pane|zero|305,317,60,20"
has_child "centred caption wider than its control" "VX_Pane|WWWWWWWWWWWW|400,337,40,20"

pixels "fill with negative height covers x 60-69, y 175-274" \
  65,200=0000FF 60,175=0000FF 69,274=0000FF 65,174=FFFFFF 65,275=FFFFFF 59,200=FFFFFF 70,200=FFFFFF
pixels "fill with negative width covers the 20 columns left of x" \
  180,20=00FFFF 199,29=00FFFF 200,25=FFFFFF 179,25=FFFFFF 190,30=FFFFFF
pixels "fill of width 0 draws nothing" 100,100=FFFFFF 100,149=FFFFFF
pixels "clamped and HSV colours" 645,5=00FF00 640,5=00FF00 639,5=FFFFFF
# bbox NAME X,Y,W,H RRGGBB WANT: the pixels of that colour in the region lie
# exactly in the rectangle WANT (left,top,right,bottom).
bbox() { expect "$1" "$(drv bbox "$hwnd" ${2//,/ } "$3")" "$4"; }

# The canvas shows its port's defaults and text metrics in the "metrics" text.
metrics=$(drv children "$hwnd" | grep -m1 '^VX_Pane| fore=' | cut -d'|' -f2)
metric() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<"$metrics"; }
expect "port defaults: black, pen 1 x 1, System 12" \
  "$(metric fore) $(metric penwidth) $(metric penheight) $(metric font) $(metric size)" "0 1 1 System 12"
expect "nil text measures 0 by 0" "$(metric nilwidth) $(metric nilheight)" "0 0"
expect "ForeColor read back from its channels" "$(metric held)" "$((0x123456))"
expect "lookup entries: control and menu arrays, data source and field, picture and cursor resources" "$(metric entries)" 0
expect "the window's system handle" "$(metric hwnd)" "$((16#$hwnd))"
pixels "a picture as the canvas's backdrop, at its top-left corner" 140,340=00FF00 159,349=00FF00
expect "the backdrop ends at the picture's edge" "$(drv pixel "$hwnd" 160 345)" "$(drv pixel "$hwnd" 289 379)"
pixels "the colour read back draws the same colour" 555,25=123456
ascent=$(metric ascent) height=$(metric height) width=$(metric width) wrap=$(metric wrap)
if [ -z "$ascent" ] || [ "$height" -lt "$ascent" ] || [ "$width" -le 0 ]; then
  fail "text metrics: $metrics"
else
  pass "text metrics"
  # "HHHH" on baseline 60: ink ends on the row above the baseline, inside
  # the measured width and the ascent.
  read -r l t r b <<<"$(drv bbox "$hwnd" 10 30 160 45 800000 | tr , ' ')"
  if [ "$b" == 59 ] && [ "$l" -ge 20 ] && [ "$r" -lt $((20 + width)) ] && [ "$t" -ge $((60 - ascent)) ]; then
    pass "string on its baseline"
  else fail "string on its baseline: ink $l,$t,$r,$b, ascent $ascent, width $width"; fi
  # "HH HH HH" wrapped after each "HH ": three lines, a font height apart.
  read -r l t r b <<<"$(drv bbox "$hwnd" 10 80 160 95 008000 | tr , ' ')"
  if [ "$b" == $((109 + 2 * height)) ] && [ "$l" -ge 20 ] && [ "$r" -lt $((20 + wrap)) ] &&
    [ "$t" -ge $((110 - ascent)) ] && [ "$(metric wrapped)" == $((3 * height)) ]; then
    pass "wrapped string and its height"
  else fail "wrapped string and its height: ink $l,$t,$r,$b, height $height, wrap $wrap, $(metric wrapped)"; fi
fi

pixels "two lines for pen height 2, from the left end, end pixels included" \
  220,30=FF0000 225,35=FF0000 230,40=FF0000 220,31=FF0000 225,36=FF0000 230,41=FF0000 \
  226,35=FFFFFF 231,40=FFFFFF 230,42=FFFFFF 219,30=FFFFFF
bbox "horizontal line of pen height 1 with its end pixel" 235,25,20,10 FF0000 240,30,250,30
bbox "rectangle outline to x + width and y + height" 265,15,30,20 FF00FF 270,20,290,30
pixels "rectangle outline is hollow" 280,25=FFFFFF 270,25=FF00FF 290,25=FF00FF 280,30=FF00FF
bbox "filled oval in its rectangle" 295,15,50,30 FF00FF 300,20,339,39
pixels "filled oval: centre in, corners out" 320,30=FF00FF 300,20=FFFFFF 339,39=FFFFFF
bbox "oval outline in its rectangle" 345,15,50,30 FF00FF 350,20,389,39
pixels "oval outline: centre and corners out" 370,30=FFFFFF 350,20=FFFFFF
bbox "filled round rectangle" 395,15,50,30 FF00FF 400,20,439,39
pixels "filled round rectangle: centre in, corner out" 420,30=FF00FF 420,20=FF00FF 400,20=FFFFFF
bbox "round rectangle outline" 445,15,50,30 FF00FF 450,20,489,39
pixels "round rectangle outline: centre and corner out" 470,30=FFFFFF 470,20=FF00FF 450,20=FFFFFF
# The window has no BackColor: cleared pixels show the background the
# window shows below the canvas.
background=$(drv pixel "$hwnd" 5 310)
pixels "clear fills with the window's background" 505,25=$background 514,34=$background \
  504,25=FF00FF 515,34=FF00FF 510,35=FF00FF
screenshot ui_window_initial

# Mouse events, logged by the handlers in the "mouse" text (140,317). The
# mouse canvas lies at 140,340 (150 x 40) and takes presses left of its x 100.
mouse_log() { drv children "$hwnd" | grep -m1 '|140,317,160,20$' | cut -d'|' -f2; }
while IFS='|' read -r name gesture want; do
  drv $gesture >/dev/null
  expect "$name" "$(mouse_log)" "$want"
done <<EOF
click on the canvas in canvas coordinates|click $hwnd 150 350|canvas down 10,10 up 10,10
drag after a MouseDown returning True|drag $hwnd 150 350 200 375|canvas down 10,10 drag 60,35 up 60,35
the captured canvas drags beyond its edge|drag $hwnd 160 350 320 360|canvas down 20,10 drag 180,20 up 180,20
MouseDown returning False gets no drag nor MouseUp|drag $hwnd 260 350 270 360|canvas down 120,10
window MouseDown outside the controls|drag $hwnd 100 370 110 380|window down 100,370 drag 110,380 up 110,380
a click on a static text reaches the window|click $hwnd 35 345|window down 35,345 up 35,345
EOF
# The pointer itself, moved by the driver: moves over the client area and
# over panes raise the window's MouseMove in window coordinates, passing
# onto a pane is no exit, leaving the window is. "enter N" counts the
# MouseEnter events: the pointer stays in one hover while it is in the window.
hover_log() { drv children "$hwnd" | grep -m1 '|300,360,350,20$' | cut -d'|' -f2; }
drv move "$hwnd" 700 200 >/dev/null
sleep 1
enters=""
while IFS='|' read -r name x y want; do
  drv move "$hwnd" "$x" "$y" >/dev/null
  got=""
  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    # The X server now and then drops the motion of a pointer warp: move
    # again, by way of a neighbouring pixel so that there is motion.
    if [ "$attempt" -eq 4 ] || [ "$attempt" -eq 7 ]; then
      drv move "$hwnd" "$((x + 1))" "$y" >/dev/null
      drv move "$hwnd" "$x" "$y" >/dev/null
    fi
    got=$(hover_log)
    if [ -z "$enters" ] && [[ "$got" =~ ^enter\ ([0-9]+)(.*)$ ]] && [ "${BASH_REMATCH[2]}" == "${want#enter N}" ]; then
      enters=${BASH_REMATCH[1]}
    fi
    [ "$got" == "${want/N/$enters}" ] && break
    sleep 0.5
  done
  expect "$name" "$got" "${want/N/$enters}"
done <<EOF
pointer comes over the window: MouseEnter, MouseMove|50|370|enter N move 50,370
pointer over a static text moves in window coordinates|35|345|enter N move 35,345
pointer leaves the window: MouseExit|700|200|enter N move 35,345 exit
EOF

# An Edit item whose class is Canvas is refused, not made a menu item (the
# window kept its title).
pass "a menu item of another class is refused"

# File > Open by its command identifier (the first item created: 1000).
drv command "$hwnd" 1000 >/dev/null
if found "Opened once" 10; then pass "menu command dispatches to FileOpen"; else
  fail "menu command dispatches to FileOpen"
fi
children=$(drv children "$hwnd")
has_child "control found as MINFIELD" "VX_Pane|42|69,337,64,20"
has_child "control found as button\$1" "VX_Pane|second|305,337,60,20"
has_child "button\$0 untouched" "VX_Pane|zero|305,317,60,20"

drv keys "$hwnd" ctrl+o >/dev/null
if found "Opened twice" 10; then pass "Ctrl+O dispatches like the menu"; else
  fail "Ctrl+O dispatches like the menu"
fi
# Undo is grayed by the enabling cycle: its shortcut does nothing.
drv keys "$hwnd" ctrl+shift+z >/dev/null
sleep 1
if found Undone 1; then fail "grayed Undo ignores Ctrl+Shft+Z"; else
  pass "grayed Undo ignores Ctrl+Shft+Z"
fi

drv resize "$hwnd" 100 50 >/dev/null
sleep 1
expect "client grows by 100 x 50" "$(drv client "$hwnd" | cut -d, -f1,2)" "751,436"
children=$(drv children "$hwnd")
has_child "canvas stretches to 750 x 355" "VX_CanvasPane||0,0,750,355"
has_child "text field moves 50 down, same left" "VX_Pane|42|69,387,64,20"
has_child "label moves 50 down" "VX_Pane|Min:|30,387,32,20"
pixels "canvas repaints at its new width" 745,5=00FF00 740,5=00FF00 645,5=FFFFFF 65,200=0000FF
screenshot ui_window_resized

# Ctrl+Q: QuitMenuItem quits the application, exit code 0.
drv keys "$hwnd" ctrl+q >/dev/null
timeout 60 tail --pid="$app" -f /dev/null
wait "$app"
expect "Quit ends the process with exit code 0" "$?" "0"

# Closing the last window ends the loop.
(cd "$work" && run "$exe") &
app=$!
hwnd=$(drv find --title Untitled --timeout 60)
drv close "$hwnd" >/dev/null
timeout 60 tail --pid="$app" -f /dev/null
wait "$app"
expect "closing the last window ends the application" "$?" "0"

finish_tests
