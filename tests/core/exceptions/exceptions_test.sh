#!/usr/bin/env bash
# Runs the exception test applications under Wine and compares what they
# logged in result.txt; the unhandled exception's message box is read and
# dismissed by the UI driver.
# usage: exceptions_test.sh BUILD_DIR UIDRIVER_EXE
set -u
out=$1 driver=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../../support/wine/testlib.sh"

# check SCENARIO NAME RC EXPECTED: exit code 0 and the scenario's result.txt
# equal to EXPECTED (lines).
check() {
  local dir="$work/$1" name=$2 rc=$3 expected=$4
  local got
  got=$(tr -d '\r' < "$dir/result.txt" 2>/dev/null)
  if [ "$rc" -ne 0 ]; then fail "$name: exit code $rc"; echo "$got"; return; fi
  if [ "$got" != "$expected" ]; then
    fail "$name: result.txt differs"
    diff <(echo "$expected") <(echo "$got")
    return
  fi
  pass "$name"
}

# start NAME: runs the scenario's program in a folder of its own, in the background.
start() {
  mkdir -p "$work/$1"
  (cd "$work/$1" && run "$out/exceptions_$1.exe") &
  app=$!
}

start handled
wait "$app"
check handled "handled exceptions: subclass, no match, opcode 7, releases, nesting, raise in handler, reraise, array index" $? \
"[subclass]
catchany caught nil refs=1
[nomatch]
destroyed 2
catchany caught bounds refs=1
[nilmatch]
catchnil caught nil refs=1
destroyed 2
[outside]
destroyed 3
catchany caught nil refs=1
[arguments]
destroyed 4
catchany caught bounds refs=1
string refs=1
[raise-in-handler]
catchany caught bounds refs=1
[reraise]
reraising nil
catchany caught nil refs=1 same
[array-bounds]
read 3: 42
readarray caught bounds refs=1
read 4: -1
returned without an exception
objects left by the catches: 0"

# Unhandled without an UnhandledException handler: message string 4 with the
# class name, then the process ends with exit code 0.
start unhandled
seen=$(run "$driver" dialog --timeout 60 --press ok | tr -d '\r')
wait "$app"
rc=$?
want=$(printf 'title: Message\ntext: An exception of class NilObjectException was not handled.The application must shut down.')
if [ "$seen" != "$want" ]; then fail "unhandled message: the dialog said: $seen"; else
  check unhandled "unhandled exception message and exit" $rc "raising"
fi

# Unhandled with a window open and a line collected for a file: the message,
# then the end: the line reaches the file, the window's Close handler never runs.
start failing
seen=$(run "$driver" dialog --timeout 60 --press ok | tr -d '\r')
wait "$app"
rc=$?
if [ "$seen" != "$want" ]; then fail "unhandled with a window: the dialog said: $seen"; else
  got=$(tr -d '\r' <"$work/failing/failing.txt" 2>/dev/null)
  if [ "$rc" -ne 0 ]; then fail "unhandled with a window: exit code $rc"
  elif [ "$got" != "before the failure" ]; then fail "unhandled with a window: the file holds: $got"
  else pass "unhandled with a window: message, collected writes kept, no Close event"; fi
fi

# UnhandledException returning true: back to the loop, which goes on.
start unhandled_in_loop
wait "$app"
check unhandled_in_loop "handled UnhandledException returns to the event loop" $? \
"tick 1
UnhandledException nil
tick 2
timer done
run returned"

# ApplicationQuit: Close, then the unhandled EndException ends the process
# quietly; caught by compiled code, the loop ends through the quit flag.
start quit
wait "$app"
check quit "ApplicationQuit ends the process quietly" $? \
"tick 1
Close"

start quit_caught
wait "$app"
check quit_caught "ApplicationQuit with EndException caught ends RuntimeRun" $? \
"tick 1
Close
quit caught end refs=1
timer done
run returned"

# A Timer's Action that raises: the loop goes on, the timer fires again and
# holds no reference it took for the raising Action.
start timer_raises
wait "$app"
check timer_raises "a raising Timer Action leaves the timer working and released" $? \
"action 1
UnhandledException nil
action 2
timer refs=1"

finish_tests
