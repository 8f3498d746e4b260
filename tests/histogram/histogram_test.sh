#!/usr/bin/env bash
# Drives the histogram application under Wine through its real menu, keyboard
# shortcuts and open dialog: the seven fields, the window title, "Output.txt"
# byte for byte and pixels of the chart for a table of input files; a
# cancelled dialog and a second file; the three ways to quit; and bad input
# (binary data, a 10 MB line, ten million lines, a file that cannot be opened once the dialog
# has closed, an "Output.txt" that cannot be created), which must end in
# results or in the unhandled-exception message, with exit code 0.
#
# Every application run gets a folder of its own with a copy of the
# executable, because "Output.txt" is written beside the executable.
# A PNG screenshot of the 20-value chart goes to the artifacts folder.
# usage: histogram_test.sh HISTOGRAM_EXE UIDRIVER_EXE ARTIFACT_DIR
set -u
exe=$1 driver=$2 artifacts=$3
mkdir -p "$artifacts"
work=$(mktemp -d)
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
. "$(dirname "$0")/../support/wine/testlib.sh"

drv() { timeout 180 "$VX_WINE_ENV" run "$driver" "$@" | tr -d '\r'; }

# start NAME: runs a fresh copy of the application in $work/NAME and sets
# $dir, $app (the process) and $hwnd (its window).
start() {
  dir="$work/$1"
  mkdir -p "$dir"
  cp "$exe" "$dir/histogram.exe"
  (cd "$dir" && exec timeout 600 "$VX_WINE_ENV" run "$dir/histogram.exe") &
  app=$!
  hwnd=$(drv find --title Untitled --timeout 60)
  if [ -z "$hwnd" ] || [[ "$hwnd" == no* ]]; then
    fail "$1: window appears"
    hwnd=""
    return 1
  fi
}

# finish NAME HOW: ends the application by menu command, Ctrl+Q, closing the
# window or pressing OK in the message that ends it; checks exit code 0 and
# that no other dialog (such as a crash report) is left.
finish() {
  local name=$1 how=$2 code
  case "$how" in
    menu) drv command "$hwnd" 1001 >/dev/null ;;
    keys) drv keys "$hwnd" ctrl+q >/dev/null ;;
    close) drv close "$hwnd" >/dev/null ;;
    message) ;;
  esac
  timeout 60 tail --pid="$app" -f /dev/null
  if kill -0 "$app" 2>/dev/null; then
    fail "$name: the application did not end; dialogs left: $(drv dialog --timeout 1 --press none | tr '\n' ' ')"
    kill "$app" 2>/dev/null
    wait "$app" 2>/dev/null
  else
    wait "$app"
    code=$?
    expect "$name: exit code" "$code" 0
  fi
  app=""
  local left
  left=$(drv dialog --timeout 1 --press none)
  [[ "$left" == no* ]] || fail "$name: dialog left behind: $left"
}

# choose HOW FILE: File > Open by its command identifier (Open is the first
# item created: 1000) or by Ctrl+O, then FILE typed into the real dialog.
choose() {
  if [ "$1" == keys ]; then drv keys "$hwnd" ctrl+o >/dev/null; else drv command "$hwnd" 1000 >/dev/null; fi
  dialog_out=$(drv filedialog --timeout 30 --name "$(winpath "$2")" --press ok)
  # Let the open dialog close before looking for other dialogs.
  for _ in $(seq 1 50); do
    [ "$(drv dialog --timeout 0 --press none | head -1)" != "title: Open" ] && break
    sleep 0.2
  done
}

# wait_title TITLE: the handler names the window after the file before it
# writes "Output.txt" and the sigma; sync then waits for the handler's end.
wait_title() {
  local i
  for i in $(seq 1 600); do
    [ "$(drv title "$hwnd")" == "$1" ] && break
    sleep 0.2
  done
  drv sync "$hwnd" 300 >/dev/null
}

# fields: "num|min|max|mean|median|sigma|peak", each field found by its place.
fields() {
  drv children "$hwnd" | awk -F'|' '
    { at[$3] = $2 }
    END { print at["193,317,100,20"] "|" at["69,337,64,20"] "|" at["69,358,64,20"] "|" at["193,337,100,20"] "|" \
                at["193,358,100,20"] "|" at["358,317,100,20"] "|" at["30,317,103,20"] }'
}

# unclipped NAME: every text pane shows its whole text: its last column and
# its last row hold only the colour of its top left pixel (the background).
unclipped() {
  local bad="" class text rect x y w h bg
  while IFS='|' read -r class text rect; do
    [ "$class" == VX_Pane ] || continue
    IFS=, read -r x y w h <<<"$rect"
    bg=$(drv pixel "$hwnd" "$x" "$y")
    [ "$(drv count "$hwnd" $((x + w - 1)) "$y" 1 "$h" "$bg")" == "$h" ] &&
      [ "$(drv count "$hwnd" "$x" $((y + h - 1)) "$w" 1 "$bg")" == "$w" ] || bad="$bad '$text'"
  done < <(drv children "$hwnd")
  if [ -z "$bad" ]; then pass "$1"; else fail "$1: clipped:$bad"; fi
}

# same_fields NAME GOT WANT: WANT may hold "*" for a field that is not checked.
same_fields() {
  local IFS='|' g w i ok=1
  read -r -a g <<<"$2"
  read -r -a w <<<"$3"
  for i in 0 1 2 3 4 5 6; do
    [ "${w[$i]}" == "*" ] || [ "${g[$i]:-}" == "${w[$i]}" ] || ok=0
  done
  if [ $ok -eq 1 ]; then pass "$1"; else fail "$1: got '$2', want '$3'"; fi
}

same_output() {
  if [ ! -f "$dir/Output.txt" ]; then
    fail "$1: no Output.txt"
  elif cmp -s "$dir/Output.txt" "$2"; then
    pass "$1"
  else
    fail "$1: Output.txt differs (first lines: $(head -c 80 "$dir/Output.txt" | od -c | head -3 | tr '\n' ' '))"
  fi
}

# pixels NAME X,Y=RRGGBB|X,Y!RRGGBB... (= the pixel has the colour, ! it has not)
pixels() {
  local name=$1 bad="" spec xy want got
  shift
  for spec in "$@"; do
    if [[ "$spec" == *=* ]]; then xy=${spec%=*} want=${spec#*=}; else xy=${spec%!*} want=${spec#*!}; fi
    got=$(drv pixel "$hwnd" "${xy%,*}" "${xy#*,}")
    if [[ "$spec" == *=* ]]; then [ "$got" == "$want" ] || bad="$bad $spec(got $got)"; else
      [ "$got" != "$want" ] || bad="$bad $spec"
    fi
  done
  if [ -z "$bad" ]; then pass "$name"; else fail "$name:$bad"; fi
}

# black X Y W H: number of black pixels in the rectangle.
black() { drv count "$hwnd" "$1" "$2" "$3" "$4" 000000; }

# value_labels NAME X0 STEP N LABELLED...: the bars at X0 + k*STEP for k < N
# have black text below the baseline exactly for the listed k.
value_labels() {
  local name=$1 x0=$2 step=$3 n=$4 k bad="" n_black want
  shift 4
  for k in $(seq 0 $((n - 1))); do
    n_black=$(black $((x0 + k * step)) 278 $((step - 1)) 22)
    want=0
    [[ " $* " == *" $k "* ]] && want=1
    if [ "$want" -eq 1 ] && [ "$n_black" -eq 0 ]; then bad="$bad bar$((k + 1)):no-label"; fi
    if [ "$want" -eq 0 ] && [ "$n_black" -ne 0 ]; then bad="$bad bar$((k + 1)):unexpected-label"; fi
  done
  if [ -z "$bad" ]; then pass "$name"; else fail "$name:$bad"; fi
}

# ---------------------------------------------------------------------------
# Input files and what the window and "Output.txt" must show, one case a line:
#   name ; open by (menu or keys) ; input ; fields ; Output.txt
# Input and Output.txt are printf formats; the fields are
# num|min|max|mean|median|sigma|peak, "*" for one not checked (the sigma of a
# single value is the square root of 0/0).
cases=(
  'single_5    ; menu ; 5\n                ; 1|5|5|5|5|*|Peak: 1 at 5              ; 5 , 1\r\n'
  'empty       ; keys ;                     ; 1|0|0|0|0|*|Peak: 1 at 0              ; 0 , 1\r\n'
  'one_two_two ; menu ; 1\n2\n2\n3\n       ; 4|1|3|2|2|0.8164966|Peak: 2 at 2      ; 1 , 1\r\n2 , 2\r\n3 , 1\r\n'
  'truncation  ; keys ; 2.9\n-2.9\n          ; 2|0|2|0|0|2|Peak: 1 at 0              ; 0 , 1\r\n1 , 0\r\n2 , 1\r\n'
  'tie         ; menu ; 7\n3\n7\n3\n5\n    ; 5|3|7|5|5|2|Peak: 2 at 3              ; 3 , 2\r\n4 , 0\r\n5 , 1\r\n6 , 0\r\n7 , 2\r\n'
  'ends_cr     ; menu ; 1\r2\r2\r3\r       ; 4|1|3|2|2|0.8164966|Peak: 2 at 2      ; 1 , 1\r\n2 , 2\r\n3 , 1\r\n'
  'ends_crlf   ; keys ; 1\r\n2\r\n2\r\n3  ; 4|1|3|2|2|0.8164966|Peak: 2 at 2      ; 1 , 1\r\n2 , 2\r\n3 , 1\r\n'
  'not_numbers ; menu ; abc\n\040\0407xyz\n ; 2|0|7|3.5|0|4.9497475|Peak: 1 at 0    ; 0 , 1\r\n1 , 0\r\n2 , 0\r\n3 , 0\r\n4 , 0\r\n5 , 0\r\n6 , 0\r\n7 , 1\r\n'
)
trim() {
  local s=$1
  s=${s#"${s%%[![:space:]]*}"}
  echo "${s%"${s##*[![:space:]]}"}"
}

for row in "${cases[@]}"; do
  IFS=';' read -r name how input want output <<<"$row"
  name=$(trim "$name") how=$(trim "$how") input=$(trim "$input") want=$(trim "$want") output=$(trim "$output")
  start "$name" || continue
  printf "$input" >"$work/$name.txt"
  printf "$output" >"$work/$name.expected"
  choose "$how" "$work/$name.txt"
  wait_title "$name.txt"
  expect "$name: the open dialog asks for text/plain" "$(grep '^type:' <<<"$dialog_out")" "type: text/plain"
  expect "$name: window title" "$(drv title "$hwnd")" "$name.txt"
  same_fields "$name: fields" "$(fields)" "$want"
  same_output "$name: Output.txt" "$work/$name.expected"
  case "$name" in
    single_5)
      # One bar of width 589 and full height 265 from x 60, y 10 to 275.
      pixels "$name: the only bar fills x 60-648, y 10-274" \
        60,10=0000FF 648,274=0000FF 300,150=0000FF 59,200!0000FF 649,200!0000FF 300,9!0000FF 300,275!0000FF
      ;;
    one_two_two)
      # barWidth 590/3 = 196, scale 265/2: bars 132, 265 and 132 pixels high.
      pixels "$name: bars of 132, 265 and 132 pixels with one-pixel gaps" \
        60,143=0000FF 254,274=0000FF 100,142!0000FF 255,200!0000FF 256,10=0000FF 450,274=0000FF \
        256,9!0000FF 451,200!0000FF 452,143=0000FF 646,274=0000FF 647,200!0000FF 500,142!0000FF
      value_labels "$name: only the first bar is labelled" 60 196 3 0
      ;;
  esac
  finish "$name" "$([ "$how" == keys ] && echo close || echo menu)"
done

# Values outside 0-99999 count in the mean with their own value and in the
# bins as 0 and 99999; "Output.txt" then lists every value 0-99999.
name=clamped
start $name && {
  printf -- '-7\n123456\n5\n' >"$work/$name.txt"
  awk 'BEGIN { for (v = 0; v <= 99999; ++v) printf "%d , %d\r\n", v, (v == 0 || v == 5 || v == 99999) }' \
    >"$work/$name.expected"
  choose menu "$work/$name.txt"
  wait_title "$name.txt"
  same_fields "$name: fields" "$(fields)" "3|0|99999|41151.3333333|5|58521.3672687|Peak: 1 at 0"
  same_output "$name: Output.txt has 100000 lines" "$work/$name.expected"
  finish "$name" keys
}

# 20 distinct values: bars 29 pixels apart, 28 wide, labels under bars 1, 6,
# 11 and 16, axis labels left of x 60.
name=twenty
start $name && {
  seq 10 29 >"$work/$name.txt"
  awk 'BEGIN { for (v = 10; v <= 29; ++v) printf "%d , 1\r\n", v }' >"$work/$name.expected"
  choose keys "$work/$name.txt"
  wait_title "$name.txt"
  same_fields "$name: fields" "$(fields)" "20|10|29|19.5|19|5.9160798|Peak: 1 at 10"
  same_output "$name: Output.txt" "$work/$name.expected"
  specs=()
  for k in 0 1 9 18 19; do
    x=$((60 + 29 * k))
    specs+=("$x,10=0000FF" "$((x + 27)),274=0000FF" "$((x + 28)),150!0000FF" "$x,9!0000FF")
  done
  pixels "$name: 20 bars 28 pixels wide with one-pixel gaps" "${specs[@]}" 59,150!0000FF
  value_labels "$name: value labels under bars 1, 6, 11 and 16" 60 29 20 0 5 10 15
  axis=$(black 0 0 58 280)
  if [ "$axis" -gt 0 ]; then pass "$name: axis labels drawn left of the bars"; else fail "$name: no axis labels"; fi
  drv screenshot "$hwnd" "$(winpath "$artifacts/histogram_twenty.bmp")" >/dev/null
  if [ -s "$artifacts/histogram_twenty.bmp" ] && command -v convert >/dev/null; then
    convert "$artifacts/histogram_twenty.bmp" "$artifacts/histogram_twenty.png" && rm -f "$artifacts/histogram_twenty.bmp"
  fi
  finish "$name" close
}

# A second file replaces the first one's counts; a cancelled dialog then
# leaves the fields, the title and "Output.txt" as they were.
name=second_file
start $name && {
  printf '1\n2\n2\n3\n' >"$work/first.txt"
  printf '50\n60\n' >"$work/second.txt"
  awk 'BEGIN { for (v = 50; v <= 60; ++v) printf "%d , %d\r\n", v, (v == 50 || v == 60) }' >"$work/second.expected"
  choose menu "$work/first.txt"
  wait_title first.txt
  choose keys "$work/second.txt"
  wait_title second.txt
  want="2|50|60|55|50|7.0710678|Peak: 1 at 50"
  same_fields "$name: no counts carry over" "$(fields)" "$want"
  unclipped "$name: every label and field shows its whole text"
  same_output "$name: Output.txt of the second file" "$work/second.expected"
  # The first file's bars (1-3) must be gone: barWidth 590/11 = 53.
  pixels "$name: chart of the second file" 60,10=0000FF 112,150!0000FF 113,150!0000FF 590,10=0000FF 589,150!0000FF
  touch -d '2000-01-01' "$dir/Output.txt"
  drv command "$hwnd" 1000 >/dev/null
  cancel_out=$(drv filedialog --timeout 30 --press cancel)
  for _ in $(seq 1 50); do
    [[ "$(drv dialog --timeout 0 --press none)" == no* ]] && break
    sleep 0.2
  done
  drv sync "$hwnd" >/dev/null
  expect "$name: cancel shows the dialog" "$(head -1 <<<"$cancel_out")" "title: Open"
  same_fields "$name: cancel leaves the fields" "$(fields)" "$want"
  expect "$name: cancel leaves the title" "$(drv title "$hwnd")" second.txt
  expect "$name: cancel writes no Output.txt" "$(date -r "$dir/Output.txt" +%Y)" 2000
  finish "$name" menu
}

# Closing the window and quitting before any file was read.
name=quit_fresh
start $name && finish "$name (Ctrl+Q)" keys
start $name && finish "$name (Quit command 1001)" menu
start $name && finish "$name (close box)" close

# ---------------------------------------------------------------------------
# Bad input.
message_text="An exception of class NilObjectException was not handled.The application must shut down."

# Binary data (the executable itself): some numbers, no crash.
name=binary
start $name && {
  cp "$exe" "$work/$name.dat"
  choose menu "$work/$name.dat"
  wait_title "$name.dat"
  got=$(fields)
  if [[ "$got" =~ ^[1-9][0-9]*\| ]] && [ -s "$dir/Output.txt" ]; then pass "$name: results and Output.txt"; else
    fail "$name: got '$got'"
  fi
  finish "$name" menu
}

# A 10 MB line between two short ones: read whole, as one value.
name=long_line
start $name && {
  {
    printf '1234'
    head -c 10000000 /dev/zero | tr '\0' x
    printf '\n5\n'
  } >"$work/$name.txt"
  choose keys "$work/$name.txt"
  wait_title "$name.txt"
  same_fields "$name: fields" "$(fields)" "2|5|1234|619.5|5|869.0342341|Peak: 1 at 5"
  finish "$name" keys
}

# Ten million lines (65 MB): every value 0-99999 a hundred times.
name=ten_million
start $name && {
  awk 'BEGIN { for (i = 0; i < 10000000; ++i) printf "%d\r\n", i % 100000 }' >"$work/$name.txt"
  awk 'BEGIN { for (v = 0; v <= 99999; ++v) printf "%d , 100\r\n", v }' >"$work/$name.expected"
  choose menu "$work/$name.txt"
  wait_title "$name.txt"
  same_fields "$name: fields" "$(fields)" "*|0|99999|49999.5|49999|*|Peak: 100 at 0"
  same_output "$name: Output.txt" "$work/$name.expected"
  rm -f "$work/$name.txt"
  finish "$name" menu
}

# The file exists when the dialog closes but cannot be opened (another
# program holds it without sharing, as if it had vanished): the nil stream
# ends the application with the settings' message.
name=unopenable
start $name && {
  printf '1\n' >"$work/$name.txt"
  drv hold "$(winpath "$work/$name.txt")" 60 >"$work/hold.out" &
  holder=$!
  for _ in $(seq 1 50); do
    grep -q held "$work/hold.out" && break
    sleep 0.2
  done
  choose menu "$work/$name.txt"
  msg=$(drv dialog --timeout 60 --press ok)
  expect "$name: unhandled-exception message" "$msg" "$(printf 'title: Message\ntext: %s' "$message_text")"
  finish "$name" message
  kill "$holder" 2>/dev/null
  wait "$holder" 2>/dev/null
}

# "Output.txt" cannot be created (a folder of that name): the fields up to
# the mean are set, then the application ends with the settings' message.
name=output_blocked
start $name && {
  mkdir "$dir/Output.txt"
  printf '1\n2\n2\n3\n' >"$work/$name.txt"
  choose keys "$work/$name.txt"
  msg=$(drv dialog --timeout 60 --press ok)
  expect "$name: unhandled-exception message" "$msg" "$(printf 'title: Message\ntext: %s' "$message_text")"
  finish "$name" message
}

finish_tests
