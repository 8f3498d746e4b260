#!/bin/bash
# Builds the fixture application with the command-line tool, as loose files
# and inside an executable, and compares both dumps with the checked-in ones.
# Usage: golden_test.sh <imagebuilder> <source dir> <fixture objects> <work dir> <entry names>
set -eu
tool=$1 src=$2 objs=$3 work=$4 entries=$5
golden=$src/tests/tools/golden
rm -rf "$work" && mkdir -p "$work"
build() {
    "$tool" build --entries "$entries" \
        --description "$src/tests/tools/fixtures/hello.vxd" "$@" "$objs/hello.o" "$objs/twice.o"
}
build --loose "$work/loose"
"$tool" dump "$work/loose" > "$work/loose.dump"
diff -u "$golden/hello.loose.dump" "$work/loose.dump"

build --exe "$objs/locator.exe" -o "$work/app.exe"
"$tool" dump "$work/app.exe" > "$work/exe.dump"
# The locator line holds the size of the stand-in executable: compare the rest.
grep -v '^# locator ' "$work/exe.dump" > "$work/exe.body"
grep -v '^# loose files' "$golden/hello.loose.dump" > "$work/loose.body"
diff -u "$work/loose.body" "$work/exe.body"
size=$(stat -c %s "$objs/locator.exe")
grep -qx "# locator $(printf '0x%X' "$size") 0xFFFFFFFF" "$work/exe.dump"

