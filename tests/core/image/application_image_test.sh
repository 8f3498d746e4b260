#!/usr/bin/env bash
# Runs test applications under Wine: an image appended to the runtime, the
# same image from the four loose files, the placeholder locator that sends
# the runtime to the loose files, members of runtime classes linked by
# deferred member names, and the messages of failed links.
# usage: application_image_test.sh BUILD_DIR SOURCE_DIR RUNTIME_EXE UIDRIVER_EXE
set -u
out=$1 src=$2 runtime=$3 driver=$4
expected=$src/strings_app.expected
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../../support/wine/testlib.sh"

# expect_output NAME DIR: result.txt in DIR matches the expected lines.
expect_output() {
  if cmp -s "$2/result.txt" "$expected"; then pass "$1"; else
    fail "$1: result.txt differs"
    diff <(cat -A "$expected") <(cat -A "$2/result.txt" 2>&1) | head -20
  fi
}

# expect_message NAME EXE TEXT: the program shows TEXT in a message box
# titled "Message", runs nothing of its image and ends with exit code 0.
expect_message() {
  local name=$1 exe=$2 text=$3 dir="$work/$1"
  mkdir -p "$dir"
  (cd "$dir" && run "$exe") &
  local app=$!
  local seen
  seen=$(run "$driver" dialog --timeout 60 --press ok | tr -d '\r')
  wait "$app"
  local rc=$?
  local want
  want=$(printf 'title: Message\ntext: %s' "$text")
  if [ "$seen" != "$want" ]; then fail "$name: dialog said: $seen"; return; fi
  if [ "$rc" -ne 0 ]; then fail "$name: exit code $rc"; return; fi
  if [ -e "$dir/result.txt" ]; then fail "$name: the image ran"; return; fi
  pass "$name"
}

# An image appended to the runtime executable.
mkdir -p "$work/embedded"
(cd "$work/embedded" && run "$out/strings_app.exe")
rc=$?
if [ $rc -eq 0 ]; then expect_output "embedded image" "$work/embedded"; else fail "embedded image: exit code $rc"; fi

# The same image from the four loose files beside a runtime without one.
mkdir -p "$work/loose"
cp "$out"/strings_app_loose/*.dat "$runtime" "$work/loose/"
(cd "$work/loose" && run "$work/loose/$(basename "$runtime")")
rc=$?
if [ $rc -eq 0 ]; then expect_output "loose image files" "$work/loose"; else fail "loose files: exit code $rc"; fi

# The placeholder locator: the appended image (which would fail to link and
# say so) is ignored and the loose files in the current folder run instead.
mkdir -p "$work/placeholder"
cp "$out"/strings_app_loose/*.dat "$work/placeholder/"
(cd "$work/placeholder" && run "$out/placeholder_app.exe")
rc=$?
if [ $rc -eq 0 ]; then expect_output "placeholder locator uses loose files" "$work/placeholder"; else
  fail "placeholder locator: exit code $rc"
fi

# Members of runtime classes linked through deferred member names.
mkdir -p "$work/members"
(cd "$work/members" && run "$out/members_app.exe")
rc=$?
if [ $rc -ne 0 ]; then fail "deferred members: exit code $rc"
elif ! cmp -s "$work/members/result.txt" "$src/members_app.expected"; then
  fail "deferred members: result.txt differs"
  diff <(cat -A "$src/members_app.expected") <(cat -A "$work/members/result.txt" 2>&1) | head -20
elif [ ! -d "$work/members/renamed" ]; then fail "deferred members: no folder \"renamed\""
else pass "deferred members of runtime classes"; fi

expect_message "missing library" "$out/missing_library_app.exe" \
  "The application could not be loaded because a necessary shared library no_such_library.dll could not be found."
expect_message "missing routine" "$out/missing_routine_app.exe" \
  "The application could not be loaded because the routine NoSuchRoutine could not be found in the shared library kernel32.dll."
expect_message "no image at all" "$runtime" \
  "The application could not be loaded because its image could not be found or is incomplete."

finish_tests
