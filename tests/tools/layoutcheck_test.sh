#!/usr/bin/env bash
# The layout check on one-file trees: each case is a file that includes one
# header, and whether the check lets it pass or names the broken rule.
# usage: layoutcheck_test.sh CMAKE CHECK_SCRIPT
set -u
cmake=$1 check=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0

# file | included header | "ok" or a piece of the expected fault
cases=(
  "runtime/core/objects/a.cpp|runtime/core/text/string.h|ok"
  "runtime/core/text/a.cpp|runtime/core/objects/objects.h|of room core/objects, which core/text may not use"
  "runtime/core/image/a.cpp|runtime/core/objects/objects.h|ok"
  "runtime/core/objects/a.cpp|runtime/core/image/datarecords.h|of room core/image, which core/objects may not use"
  "runtime/core/memory/a.cpp|runtime/core/image/linker.h|of room core/image, which core/memory may not use"
  "runtime/core/win32/a.cpp|runtime/core/memory/memoryblock.h|ok"
  "runtime/database/sql/a.cpp|runtime/database/store/btree.h|ok"
  "runtime/database/store/a.h|runtime/database/sql/parser.h|of room database/sql, which database/store may not use"
  "runtime/database/classes/a.cpp|runtime/database/store/btree.h|of room database/store, which database/classes may not use"
  "runtime/database/classes/a.cpp|runtime/database/sql/engine.h|ok"
  "runtime/database/classes/a.cpp|runtime/ui/colors.h|ok"
  "runtime/database/store/a.cpp|runtime/services/variant.h|of subsystem services, which database/store may not use"
  "runtime/database/store/win32/a.cpp|runtime/core/base/heap.h|ok"
  "runtime/database/classes/a.cpp|runtime/database/record.h|ok"
  "runtime/services/a.cpp|runtime/ui/colors.h|of a subsystem above it"
  "runtime/ui/win32/a.cpp|runtime/ui/win32/uiinternal.h|ok"
  "runtime/plugins/win32/a.cpp|runtime/ui/win32/uiinternal.h|internal to runtime/ui"
  "tests/ui/a.cpp|runtime/ui/win32/uiinternal.h|internal to runtime/ui"
  "runtime/database/sql/a.cpp|runtime/database/store/pageinternal.h|internal to runtime/database/store"
  "runtime/database/store/b.cpp|runtime/database/store/pageinternal.h|ok"
)

for entry in "${cases[@]}"; do
  IFS='|' read -r file header expected <<< "$entry"
  tree=$(mktemp -d "$work/tree.XXXX")
  mkdir -p "$tree/$(dirname "$file")"
  printf '#include "%s"\n' "$header" > "$tree/$file"
  output=$("$cmake" -DSOURCE_DIR="$tree" -P "$check" 2>&1)
  status=$?
  name="$file includes $header"
  if [ "$expected" = ok ]; then
    if [ $status -eq 0 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL: $name: refused"; echo "$output"; fi
  elif [ $status -ne 0 ] && grep -qF "$file: includes $header" <<< "$output" && grep -qF "$expected" <<< "$output"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: $name: expected \"$expected\""
    echo "$output"
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
