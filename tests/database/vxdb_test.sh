#!/usr/bin/env bash
# The vxdb shell: statements from arguments and from standard input, the
# table and CSV output, the schema listing, and an error's code, text and
# exit status (changes made before the error are kept).
# Usage: vxdb_test.sh COMMAND... (the shell, or a runner followed by it).
set -euo pipefail
cmd=("$@")
vxdb() { "${cmd[@]}" "$@" | tr -d '\r'; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
db=$dir/shell.db
fail() { echo "FAIL: $*" >&2; exit 1; }

vxdb "$db" "create table p (id integer, name varchar(10) not null, score double, primary key (id))" \
  "insert into p (id, name, score) values (1, 'Ann', 2.5); insert into p (id, name) values (22, 'Bob, Jr.')" >/dev/null

out=$(vxdb "$db" "select * from p")
expected=$'id  name      score\n--  --------  -----\n 1  Ann         2.5\n22  Bob, Jr.   NULL\n(2 rows)'
[[ $out == "$expected" ]] || fail "table output: $out"

out=$(vxdb --csv "$db" "select name, score from p order by name desc")
[[ $out == $'name,score\n"Bob, Jr.",\nAnn,2.5' ]] || fail "csv output: $out"

set +e
out=$(printf "insert into p (id, name) values (3, 'x')\nselect count(*) from p;\nselect nope from p\nselect * from p\n" |
  vxdb --csv "$db" 2>"$dir/err")
status=$?
set -e
[[ $status -eq 1 ]] || fail "exit status $status after an error"
[[ $(tr -d '\r' <"$dir/err") == "error 202: Unknown column: nope" ]] || fail "error text: $(cat "$dir/err")"
[[ $out == $'count(*)\n3' ]] || fail "statements before the error: $out"

out=$(vxdb --schema "$db")
[[ $out == "create table p (id integer, name varchar(10) not null, score double, primary key (id))" ]] ||
  fail "schema: $out"

[[ $(vxdb --csv "$db" "select count(*) from p") == $'count(*)\n3' ]] || fail "the insert before the error was lost"

# The runtime ignores a statement it does not know; the shell tells its user.
set +e
vxdb "$db" "vacuum" 2>"$dir/err"
status=$?
set -e
[[ $status -eq 1 ]] || fail "exit status $status after an unknown statement"
[[ $(tr -d '\r' <"$dir/err") == "error: unknown statement: vacuum" ]] || fail "unknown statement: $(cat "$dir/err")"

set +e
vxdb "$dir" "select 1" 2>/dev/null
[[ $? -eq 2 ]] || fail "a folder opened as a database"
vxdb 2>/dev/null
[[ $? -eq 2 ]] || fail "no file named"
set -e
echo ok
