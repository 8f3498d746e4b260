#!/usr/bin/env bash
# Drives the UI test application under Wine: placement, pane texts, control
# lookup by name in any letter case, control arrays, canvas pixels, the menu
# command and its Ctrl+O shortcut, a grayed item's shortcut, the resize
# rule, Quit, and closing the last window. Screenshots (PNG) of the window
# go to the artifacts folder.
# usage: ui_window_test.sh APP_EXE UIDRIVER_EXE ARTIFACT_DIR
set -u
exe=$1 driver=$2 artifacts=$3
mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0

run() { timeout 120 "$VX_WINE_ENV" run "$@"; }
drv() { run "$driver" "$@" | tr -d '\r'; }
pass() { echo "PASS: $1"; passed=$((passed + 1)); }
fail() { echo "FAIL: $1"; failed=$((failed + 1)); }
# found TITLE SECONDS: a window with that title appears in time.
found() { [[ "$(drv find --title "$1" --timeout "$2")" != no* ]]; }
expect() { if [ "$2" == "$3" ]; then pass "$1"; else fail "$1: got '$2', want '$3'"; fi; }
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
  fail "window appears"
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
screenshot ui_window_initial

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

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
