#!/usr/bin/env bash
# Runs the database test application under Wine in a folder of its own,
# with the database resource's file made beforehand by the host's vxdb, and
# compares what it logged.
# usage: database_app_test.sh APP.exe VXDB
set -u
app=$1
vxdb=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$app" "$work/database_app.exe"
"$vxdb" "$work/resource.db" "create table people (name varchar(10))" \
  "insert into people (name) values ('Res1'); insert into people (name) values ('Res2')" >/dev/null || exit 1
(cd "$work" && timeout 120 "$VX_WINE_ENV" run "$work/database_app.exe")
rc=$?
expected="created
error 0 0 []
record 3 Ann
error 0 0 []
1|Ann|2.5
3|Bob|-4
2|O'Neil|0.30000000000000004
error 0 0 []
1|2.5
2|3.0000000000000004
2
error 1 2007 [Dropping tables from this database is not currently supported.]
error 1 1008 [Insert failed: primary key violation]
error 1 1012 [NotNull column violation]
error 1 200 [Expecting closing quote ']
error 1 201 [Only COUNT(*) supported]
error 0 0 []
error 0 0 []
reopened
1|Ann|2.5
2|O'Neil|3.0000000000000004
resource
Res1
Res2
done"
got=$(tr -d '\r' <"$work/result.txt" 2>/dev/null)
if [ "$rc" -ne 0 ]; then echo "FAIL: exit code $rc"; echo "$got"; exit 1; fi
if [ "$got" != "$expected" ]; then
  echo "FAIL: the log differs"
  diff <(echo "$expected") <(echo "$got")
  exit 1
fi
echo "PASS: database classes in a compiled application"
