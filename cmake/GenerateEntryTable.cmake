# Generates the entry-point table source from the table file.
# Each line of the table: an entry name, optionally followed by the name of
# the routine behind it (when several names share one routine). '#' starts a
# comment. Slots are filled in file order; the rest of the table stays empty.
file(STRINGS "${INPUT}" lines)
set(decls "")
set(slots "")
set(seen "")
set(count 0)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "#.*$" "" line "${line}")
  string(STRIP "${line}" line)
  if(line STREQUAL "")
    continue()
  endif()
  string(REGEX REPLACE "[ \t]+" ";" words "${line}")
  list(GET words 0 name)
  list(LENGTH words n)
  if(n GREATER 1)
    list(GET words 1 routine)
  else()
    set(routine "${name}")
  endif()
  list(FIND seen "${routine}" found)
  if(found EQUAL -1)
    list(APPEND seen "${routine}")
    string(APPEND decls "void ${routine}(void);\n")
  endif()
  string(APPEND slots "    {\"${name}\", reinterpret_cast<void*>(&${routine}), 0, 0},\n")
  math(EXPR count "${count} + 1")
endforeach()
file(WRITE "${OUTPUT}.tmp" "// Generated from entrypoints.tbl. Do not edit.
#include \"runtime/core/entrytable.h\"

// The routines are declared without their parameters: only their addresses
// are taken here.
extern \"C\" {
${decls}}

namespace vx {

const EntrySlot g_entryTable[kEntryTableSlots] = {
${slots}};

const int g_entryTableFilled = ${count};

}  // namespace vx
")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUTPUT}.tmp" "${OUTPUT}")
