#!/usr/bin/env bash
# The vxdb shell: statements from arguments and from standard input, the
# table and CSV output, the schema listing, and an error's code, text and
# exit status (changes made before the error are kept, the failing
# statement's own are not), and the schema listing as runnable SQL.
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

# A statement that fails half-way leaves nothing of itself; the statements
# before it in the same run stay.
half=$dir/half.db
vxdb "$half" "create table t (id integer, primary key (id))" \
  "insert into t (id) values (1); insert into t (id) values (2)" >/dev/null
set +e
vxdb "$half" "insert into t (id) values (3)" "update t set id = 100" 2>"$dir/err" >/dev/null
status=$?
set -e
[[ $status -eq 1 && $(tr -d '\r' <"$dir/err") == "error 1008: Update failed: primary key violation" ]] ||
  fail "half-failed update: status $status, $(cat "$dir/err")"
[[ $(vxdb --csv "$half" "select id from t order by id") == $'id\n1\n2\n3' ]] ||
  fail "half-failed update left: $(vxdb --csv "$half" "select id from t order by id")"

# The schema listing re-creates tables whose names are keywords.
keys=$dir/keys.db
vxdb "$keys" "create table [order] ([primary] integer, [select] varchar(5) not null, [key x] double, primary key ([primary]))" >/dev/null
listing=$(vxdb --schema "$keys")
vxdb "$dir/again.db" "$listing" >/dev/null || fail "schema listing does not run: $listing"
[[ $(vxdb --schema "$dir/again.db") == "$listing" ]] || fail "schema round trip: $listing"

# The runtime ignores a statement it does not know; the shell tells its user.
set +e
vxdb "$db" "vacuum" 2>"$dir/err"
status=$?
set -e
[[ $status -eq 1 ]] || fail "exit status $status after an unknown statement"
[[ $(tr -d '\r' <"$dir/err") == "error: unknown statement: vacuum" ]] || fail "unknown statement: $(cat "$dir/err")"

# Rows are printed as the join produces them: the first of 2,560,000 come
# out within a memory limit the whole result would far exceed (natively;
# the limit does not suit a runner).
if [[ ${#cmd[@]} -eq 1 ]]; then
  big=$dir/big.db
  for t in t1 t2 t3 t4; do
    echo "create table $t (k integer, v integer, pad varchar(40), primary key (k))"
    for i in $(seq 0 39); do echo "insert into $t (k, v, pad) values ($i, 1, 'padding that makes every row wider')"; done
  done | vxdb "$big" >/dev/null
  join="select t1.k, t4.pad from t1, t2, t3, t4 where t1.v = t2.v and t2.v = t3.v and t3.v = t4.v"
  limit=400000
  # A sanitizer's shadow memory does not start under the limit.
  ( (ulimit -v $limit; "${cmd[@]}" --help >/dev/null 2>&1) ) 2>/dev/null || limit=unlimited
  for mode in --csv ""; do
    out=$( (ulimit -v $limit; "${cmd[@]}" $mode "$big" "$join" 2>&1 || true) | head -3 | tr -d '\r')
    first=$(sed -n 3p <<<"$out")
    [[ $first == *"padding that makes every row wider"* ]] || fail "first rows of a large join ($mode): $out"
  done
fi

set +e
vxdb "$dir" "select 1" 2>/dev/null
[[ $? -eq 2 ]] || fail "a folder opened as a database"
vxdb 2>/dev/null
[[ $? -eq 2 ]] || fail "no file named"
set -e
echo ok
