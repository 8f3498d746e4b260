#!/usr/bin/env bash
# Runs the plug-in test images under Wine: every record kind and the
# delivered plug-ins (results and debugger output), a planted library in the
# install folder, the guide's sample plug-in, pictures through the SDK, a plug-in control in a window, a damaged list (the installation message, read by the UI
# driver), folderpick through the real folder browser, and a plug-in
# database engine behind Database.
# usage: plugins_test.sh BUILD_DIR UIDRIVER_EXE
set -u
out=$1 driver=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/plugins_test.XXXXXX")
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../../support/wine/testlib.sh"


expected_kinds="ratio_x1000=2500
scale_x100=75
count=-7
flag=1
label=hello
tint=1193046
other_same=1
doubled=-14
describe=hello:-7
fire_unhandled=-1
triple=15
header_intact=1
fire_handled=40
circle_offset=36
circle_weight=9
circle_radius_x10=15
circle_inherited_weight=9
circle_ping=7
base_ping=-1
interface_run=42
interface_new=0
add=5
add_after_assign=7
missing_entry=0
resolves_in_any_case=1
register_late=0
late_class=0
twin_is_shape=1
twin_offset=24
v1_answer=101
v1_control_offset=96
v1_control=1
v2_control=0
v2_class=0
v4_answer=401
v4_interface=1
v4_class=1
no_such_class=0
available_memory=0
what_shared=5
what_low16=4464
modifiers=65535
message=-123456
when=0
wherex=0
mask_a=3
mask_b=0
action_calls=0
done"

# kinds NAME: runs the kinds image in a fresh folder; leaves $dir.
kinds() {
  dir=$(mktemp -d "$work/run.XXXX")
  (cd "$dir" && WINEDEBUG=+debugstr run "$out/plugins_kinds.exe" 2>"$dir/debug.txt")
  local rc=$? got
  got=$(tr -d '\r' <"$dir/result.txt" 2>/dev/null)
  if [ "$rc" -ne 0 ]; then fail "$1: exit code $rc"; return 1; fi
  if [ "$got" != "$expected_kinds" ]; then
    fail "$1"
    diff <(echo "$expected_kinds") <(echo "$got")
    return 1
  fi
  pass "$1"
}

kinds "record kinds, versions 1, 2 and 4, debugplug and eventwatch"
texts=$(debug_texts "$dir/debug.txt")
for want in \
  'Invalid plugin method format: Broken(value Integer)' \
  'Unknown type \"Widget\" in plugin method Strange() as Widget' \
  'Invalid return type: Odd() as 12' \
  'PluginRegisterClass called outside VEXAPluginMain: nothing registered'; do
  if grep -qF -- "$want\\n" <<<"$texts"; then pass "diagnostic: $want"; else fail "diagnostic missing: $want"; fi
done
# Wine shortens long debugger texts: look for the start of this one.
if grep -qF -- 'OutputDebugStringA "Invalid plugin method format: Many(a0 as Integer' "$dir/debug.txt"; then
  pass "diagnostic: 33 parameters"
else
  fail "diagnostic missing: 33 parameters"
fi
# debugplug: the message and its line feed as two calls; nothing while disabled;
# a nil message still gives the line feed.
log=$(grep -E '^(first message|hidden message|last message|\\n)$' <<<"$texts" | tr '\n' '|')
if [ "$log" = 'first message|\n|\n|last message|\n|' ]; then pass "debugplug log"; else fail "debugplug log: $log"; fi

# The install folder holds each library under its content key; a file of
# the same name with other bytes is replaced, never loaded.
installed=$(find "$VX_WINE_STATE/prefix/drive_c" -path '*Morvane/Plugins/*/testlater.dll' 2>/dev/null | head -1)
if [ -z "$installed" ]; then
  fail "installed testlater.dll not found"
else
  if cmp -s "$installed" "$out/testlater.dll"; then pass "installed library equals the built one"; else fail "installed library differs"; fi
  printf 'MZ planted' >"$installed"
  kinds "a planted library is replaced and the application runs unchanged"
  if debug_texts "$dir/debug.txt" | grep -q 'testlater.dll differs from the embedded library: replaced, not loaded'; then
    pass "planted library reported"
  else
    fail "planted library not reported"
  fi
  if cmp -s "$installed" "$out/testlater.dll"; then pass "planted library replaced"; else fail "planted library still there"; fi

  # A library that cannot be written (a file stands where its folder
  # belongs): the installation message, then the process ends unloaded.
  folder=$(dirname "$installed")
  rm -rf "$folder"
  printf 'not a folder' >"$folder"
  dir=$(mktemp -d "$work/blocked.XXXX")
  (cd "$dir" && WINEDEBUG=+debugstr run "$out/plugins_kinds.exe" 2>"$dir/debug.txt") &
  app=$!
  seen=$(run "$driver" dialog --timeout 60 | tr -d '\r')
  wait "$app"
  rc=$?
  got=$(tr -d '\r' <"$dir/result.txt" 2>/dev/null)
  if [ "$rc" -eq 0 ] && grep -q "text: The application cannot continue because a needed file cannot be installed" <<<"$seen" &&
    [ -z "$got" ] && debug_texts "$dir/debug.txt" | grep -q 'Plug-in installation failed: cannot write'; then
    pass "a library that cannot be installed: message and end"
  else
    fail "a library that cannot be installed: exit $rc, driver: $seen, result: $got"
  fi
  rm -f "$folder"
fi

# The guide's sample plug-in, built with its one command, loads and answers.
dir=$(mktemp -d "$work/sample.XXXX")
(cd "$dir" && run "$out/plugins_sample.exe")
got=$(tr -d '\r' <"$dir/result.txt" 2>/dev/null)
if [ "$got" = "greet=Hello, World
done" ]; then pass "sample plug-in"; else fail "sample plug-in: $got"; fi

# Pictures through the SDK's typed wrappers: descriptions, pictures made from
# pixels, a packed bitmap and a bitmap handle, drawing, the port.
dir=$(mktemp -d "$work/pictures.XXXX")
(cd "$dir" && run "$out/plugins_pictures.exe")
got=$(tr -d '\r' <"$dir/result.txt" 2>/dev/null)
expected_pictures="locked=1
width=4
height=3
depth=32
row_bytes=16
holds_picture=1
new_pixel=ffffff
unlocked_empty=1
written_pixel=123456
nil_locks=0
nil_description_empty=1
memoryblock_locks=0
memoryblock_port=0
from_pixels=1
from_pixels_0_0=010203
from_pixels_2_0=070809
from_pixels_1_1=0d0e0f
short_rows_nil=1
no_pixels_nil=1
nil_description_nil=1
dib_top_left=ff0000
dib_bottom_right=00ff00
short_dib_nil=1
bitmap_width=5
bitmap_height=4
bitmap_0_0=008000
bitmap_4_3=ff0000
no_bitmap_nil=1
draw_opaque=ffffff ff0000 00ff00
empty_draws_nothing=1
draw_transparent=0000ff ff0000 00ff00
empty_draws_nothing=1
port=1
port_drawn=336699
port_outside=ffffff
nil_port=0
done"
if [ "$got" = "$expected_pictures" ]; then
  pass "pictures through the SDK's typed wrappers"
else
  fail "pictures through the SDK's typed wrappers"
  diff <(echo "$expected_pictures") <(echo "$got")
fi

# A plug-in control in a window: drawn by its paint entry; a click reaches
# its press entry, which raises Pressed into compiled code, and focuses it;
# a key and the pointer moving over it reach their entries.
dir=$(mktemp -d "$work/control.XXXX")
(cd "$dir" && run "$out/plugins_control.exe") &
app=$!
window=$(run "$driver" find --title PluginControl --timeout 60 | tr -d '\r')
pixel=$(run "$driver" pixel "$window" 30 40 | tr -d '\r')
run "$driver" click "$window" 50 45 >/dev/null
run "$driver" keys "$window" a >/dev/null
run "$driver" move "$window" 60 40 >/dev/null
run "$driver" move "$window" 62 42 >/dev/null
# The patch placed without a size has its default 40 x 20 at (150, 30).
patch_in=$(run "$driver" pixel "$window" 188 48 | tr -d '\r')
patch_right=$(run "$driver" pixel "$window" 192 40 | tr -d '\r')
patch_below=$(run "$driver" pixel "$window" 170 52 | tr -d '\r')
run "$driver" move "$window" 170 40 >/dev/null
run "$driver" move "$window" 172 42 >/dev/null
run "$driver" move "$window" 170 110 >/dev/null
run "$driver" move "$window" 172 112 >/dev/null
run "$driver" sync "$window" 30 >/dev/null
# Where the cover (flag 0x2, declining presses) lies over the control.
run "$driver" click "$window" 90 55 >/dev/null
run "$driver" close "$window" >/dev/null
wait "$app"
got=$(tr -d '\r' <"$dir/result.txt" 2>/dev/null | tr '\n' ' ')
if [ "$pixel" = "FF0000" ] &&
  [ "$got" = "clicks=1 pressed_x=30 pressed_y=15 pane_opened=1 idle_ran=1 clicks=2 focused=1 last_key=97 entered=1 moved=1 patch_entered=0 patch_asked=1 solid_entered=1 solid_moved=1 solid_asked=0 cover_presses=1 forwarded_x=70 forwarded_y=25 done " ]; then
  pass "plug-in control: painted, clicked, focused, keys and mouse, event raised; the request entry and flag 0x8 decide who takes the pointer; a press declined by a control of flag 0x2 goes to the pane beneath"
else
  fail "plug-in control: pixel $pixel, result: $got"
fi
if [ "$patch_in" = "0000FF" ] && [ "$patch_right" != "0000FF" ] && [ "$patch_below" != "0000FF" ]; then
  pass "plug-in control placed without a size: the default size"
else
  fail "plug-in control default size: inside $patch_in, right $patch_right, below $patch_below"
fi

# A database engine of a plug-in: statements, records, cursor edits, commit
# and rollback, its errors, its own cursors, the schema and Close; its bad
# operation tables refused with diagnostics.
dir=$(mktemp -d "$work/database.XXXX")
(cd "$dir" && WINEDEBUG=+debugstr run "$out/plugins_database.exe" 2>"$dir/debug.txt")
got=$(tr -d '\r' <"$dir/result.txt" 2>/dev/null)
expected_database="opened=1
create=none
insert=none
rows=1|Ann|2.5;2|O'Neil|;
update=none
engine_updates=1
commits=1
before_rollback=1|Ann|2.5;2|O'Neil|7.25;3|Bob|;
after_rollback=1|Ann|2.5;2|O'Neil|7.25;
no_table=5001 No table nobody
bad_select=nil
bad_select_error=5005 Cannot run: select id from people
update_statement=none
updated=1|Ann|2.5;2|Ono|7.25;
cleared=none
plugin_cursor=1|Ann|2.5;2|Ono|7.25;
fields=id|3|true|true|0;name|5|false|false|0;score|7|false|false|0;
tables=people;
unregistered=0
closes=1
statement_after_close=none
query_after_close=0
after_close=2010 The database is not open
closes_after_release=1
cursor_closes=7
done"
if [ "$got" = "$expected_database" ]; then
  pass "plug-in database engine"
else
  fail "plug-in database engine"
  diff <(echo "$expected_database") <(echo "$got")
fi
texts=$(debug_texts "$dir/debug.txt")
for want in \
  'PluginRegisterDBEngine: the database engine operation table has version 7, not 1: nothing registered' \
  'PluginRegisterDBEngine: the database engine operation table is too small (12 bytes, at least 68): nothing registered' \
  'PluginRegisterDBEngine: the database engine has no name: nothing registered' \
  'PluginRegisterDBCursor: the database cursor operation table lacks columnCount, columnName, fieldText, moveNext or eof: nothing registered' \
  'VEXAdbDatabaseFromDBDatabase: the engine table was not registered'; do
  if grep -qF -- "$want\\n" <<<"$texts"; then pass "diagnostic: $want"; else fail "diagnostic missing: $want"; fi
done

# A damaged list: a message that says so, then the process ends with a
# non-zero code.
dir=$(mktemp -d "$work/damaged.XXXX")
(cd "$dir" && WINEDEBUG=+debugstr run "$out/plugins_damaged.exe" 2>"$dir/debug.txt") &
app=$!
seen=$(run "$driver" dialog --timeout 60 | tr -d '\r')
wait "$app"
rc=$?
got=$(tr -d '\r' <"$dir/result.txt" 2>/dev/null)
if [ "$rc" -ne 0 ] && grep -q "text: The application cannot continue because its list of plug-ins is damaged" <<<"$seen" &&
  [ -z "$got" ] && debug_texts "$dir/debug.txt" | grep -q 'negative name length'; then
  pass "damaged list: message and end"
else
  fail "damaged list: exit $rc, driver: $seen, result: $got"
fi

# A library whose name holds a path is refused; the application goes on.
dir=$(mktemp -d "$work/badname.XXXX")
(cd "$dir" && WINEDEBUG=+debugstr run "$out/plugins_badname.exe" 2>"$dir/debug.txt")
got=$(tr -d '\r' <"$dir/result.txt" 2>/dev/null | tr '\n' ' ')
if [ "$got" = "survived=1 done " ] && debug_texts "$dir/debug.txt" | grep -qF 'Plug-in library name refused: \"..\\x.dll'; then
  pass "a library name with a path is refused"
else
  fail "a library name with a path: result $got; $(debug_texts "$dir/debug.txt" | grep -i refused)"
fi

# folderpick: the browser opens on the current directory; OK answers it,
# Cancel answers nil. The directory is one the system does not change (the
# browser under Wine cannot select a folder changed since it was last read).
drive_c="$VX_WINE_STATE/prefix/drive_c"
pick() {
  local name=$1 press=$2 want=$3
  rm -f "$drive_c/folderpick-result.txt"
  (cd "$drive_c/windows" && run "$out/plugins_folder.exe") &
  local app=$!
  local seen
  seen=$(run "$driver" filedialog --timeout 60 --wait-text 'C:\windows' --press "$press" | tr -d '\r')
  wait "$app"
  local got
  got=$(tr -d '\r' <"$drive_c/folderpick-result.txt" 2>/dev/null | head -1)
  if [ "$got" = "$want" ]; then pass "$name"; else fail "$name: got '$got', wanted '$want'; driver: $seen"; fi
}
pick "folderpick: OK on the current directory" ok 'folder=C:\windows'
pick "folderpick: Cancel gives nil" cancel "folder=nil"

# folderpick in a current directory whose name needs more than the plug-in's
# 260 bytes in the process's code page (a Japanese locale, built here: two
# bytes a character): the browser opens with nothing selected and no status
# text; Cancel answers nil.
long_pick() {
  local locales="$work/locales" name dir app seen got
  mkdir -p "$locales"
  if ! localedef -i ja_JP -f UTF-8 "$locales/ja_JP.UTF-8" >/dev/null 2>&1; then
    echo "SKIP: folderpick in a long current directory: localedef cannot build ja_JP.UTF-8 (package locales)"
    return
  fi
  name=$(printf '\343\201\202%.0s' $(seq 80))
  dir="$work/$name/$name"
  mkdir -p "$dir"
  rm -f "$drive_c/folderpick-result.txt"
  (cd "$dir" && LOCPATH="$locales" LC_ALL=ja_JP.UTF-8 run "$out/plugins_longfolder.exe") &
  app=$!
  run "$driver" find --title "long folder browser" --timeout 60 >/dev/null
  seen=$(run "$driver" filedialog --timeout 60 --press cancel | tr -d '\r')
  wait "$app"
  got=$(tr -d '\r' <"$drive_c/folderpick-result.txt" 2>/dev/null | tr '\n' ' ')
  if [ "$got" = "directory_needs_over_260=1 preselected=0 status_texts=0 folder=nil done " ]; then
    pass "folderpick: a current directory too long for the buffer"
  else
    fail "folderpick: a current directory too long for the buffer: got '$got'; driver: $seen"
  fi
}
long_pick

finish_tests
