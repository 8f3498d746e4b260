# Generates, from the subsystems' entry lists (in slot order), the three
# views of the runtime's entries:
#   - the entry-point table with a compile-time check of every routine's
#     type against its listed signature (composition root, target tree);
#   - morvane.h, the public C header for compiled code and plug-ins;
#   - entrynames.txt, the names in slot order, for the image builder;
#   - the plug-in SDK's header morvaneplugin.h (the handle types, the
#     registration records of runtime/plugins/pluginrecords.h, the
#     database operation tables of runtime/plugins/dbrecords.h, the picture
#     description of runtime/ui/picturedescription.h and a lazy wrapper per
#     entry, which finds its routine by name on first use; each
#     is a static inline function, so a plug-in holds the ones it calls).
#
# A list line is one of
#   Ret Name(Params)              an entry and its routine
#   Ret Name(Params) = Routine    an entry that calls a routine of another name
#   @include "path.h"             a header declaring the routines (checks only)
#   @constant NAME value expr     a layout number compiled code relies on,
#                                 checked against the C++ expression `expr`
#   @absent Ret Name(Params)      an entry plug-ins know that this runtime
#                                 does not provide: only its SDK wrapper
#                                 (which answers zero) is generated
# and '#' starts a comment.

# The SDK's lazy wrapper of an entry; it passes its parameters on by name.
function(vx_entry_wrapper out ret name params)
  set(args "")
  if(NOT params STREQUAL "void" AND NOT params STREQUAL "")
    string(REPLACE "," ";" param_list "${params}")
    foreach(param IN LISTS param_list)
      string(REGEX MATCH "[A-Za-z_][A-Za-z0-9_]*[ \t]*$" arg "${param}")
      string(STRIP "${arg}" arg)
      list(APPEND args "${arg}")
    endforeach()
  endif()
  list(JOIN args ", " args)
  if(ret STREQUAL "void")
    set(${out} "VX_LAZY_ENTRY_VOID(${name}, (${params}), (${args}))\n" PARENT_SCOPE)
  else()
    set(${out} "VX_LAZY_ENTRY(${ret}, ${name}, (${params}), (${args}))\n" PARENT_SCOPE)
  endif()
endfunction()

# Structs named in signatures are declared once at file scope (C gives a
# struct first named in a parameter list that list's scope).
function(vx_entry_struct_tags var signature)
  set(tags "${${var}}")
  string(REGEX MATCHALL "struct[ \t]+[A-Za-z_][A-Za-z0-9_]*" named "${signature}")
  foreach(tag IN LISTS named)
    string(REGEX REPLACE "[ \t]+" " " tag "${tag}")
    if(NOT tags MATCHES "(^|\n)${tag};")
      string(APPEND tags "${tag};\n")
    endif()
  endforeach()
  set(${var} "${tags}" PARENT_SCOPE)
endfunction()

function(vx_generate_entries)
  cmake_parse_arguments(ARG "" "OUTPUT_DIR" "LISTS" ${ARGN})
  set(includes "")
  set(checks "")
  set(slots "")
  set(decls "")
  set(constants "")
  set(names "")
  set(wrappers "")
  set(absent_wrappers "")
  set(struct_tags "")
  set(count 0)
  foreach(list IN LISTS ARG_LISTS)
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list})
    file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${list})
    string(APPEND decls "\n/* ${shown} */\n")
    file(STRINGS ${list} lines)
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "#.*$" "" line "${line}")
      string(STRIP "${line}" line)
      if(line STREQUAL "")
        continue()
      endif()
      if(line MATCHES "^@include[ \t]+(\"[^\"]+\")$")
        string(APPEND includes "#include ${CMAKE_MATCH_1}\n")
      elseif(line MATCHES "^@constant[ \t]+([A-Z0-9_]+)[ \t]+([0-9]+)[ \t]+(.+)$")
        string(APPEND constants "#define ${CMAKE_MATCH_1} ${CMAKE_MATCH_2}\n")
        string(APPEND checks "static_assert((${CMAKE_MATCH_3}) == ${CMAKE_MATCH_2}, \"${CMAKE_MATCH_1} differs from the runtime's layout\");\n")
      elseif(line MATCHES "^@absent[ \t]+(.*[^A-Za-z0-9_])([A-Za-z_][A-Za-z0-9_]*)\\((.*)\\)$")
        string(STRIP "${CMAKE_MATCH_1}" ret)
        vx_entry_wrapper(wrapper "${ret}" "${CMAKE_MATCH_2}" "${CMAKE_MATCH_3}")
        string(APPEND absent_wrappers "${wrapper}")
        vx_entry_struct_tags(struct_tags "${ret} ${CMAKE_MATCH_3}")
      elseif(line MATCHES "^(.*[^A-Za-z0-9_])([A-Za-z_][A-Za-z0-9_]*)\\((.*)\\)[ \t]*(=[ \t]*([A-Za-z_][A-Za-z0-9_]*))?$")
        string(STRIP "${CMAKE_MATCH_1}" ret)
        set(name "${CMAKE_MATCH_2}")
        set(params "${CMAKE_MATCH_3}")
        set(routine "${CMAKE_MATCH_5}")
        if(routine STREQUAL "")
          set(routine "${name}")
        endif()
        string(APPEND decls "${ret} ${name}(${params});\n")
        vx_entry_struct_tags(struct_tags "${ret} ${params}")
        string(APPEND checks "static_assert(std::is_same<decltype(&${routine}), ${ret} (*)(${params})>::value,\n              \"${name}: the routine's type differs from its listed signature\");\n")
        string(APPEND slots "    {\"${name}\", reinterpret_cast<void*>(&${routine}), 0, 0},\n")
        string(APPEND names "${name}\n")
        vx_entry_wrapper(wrapper "${ret}" "${name}" "${params}")
        string(APPEND wrappers "${wrapper}")
        math(EXPR count "${count} + 1")
      else()
        message(FATAL_ERROR "${shown}: cannot read the entry line '${line}'")
      endif()
    endforeach()
  endforeach()

  set(dir ${ARG_OUTPUT_DIR})
  set(handle_types [=[
#include <stdint.h>

typedef struct ClassObject ClassObject;
typedef struct EventDeclaration EventDeclaration;

/* A string: null is the empty string; text holds a byte min(length, 255),
   then the length bytes of the text and a NUL. */
typedef struct StringRecord {
    int32_t refCount;
    uint8_t* text;
    int32_t bufferSize;
    int32_t length;
} StringRecord;
typedef StringRecord* StringHandle;

/* The header every object starts with. */
typedef struct ObjectHeader {
    int32_t refCount;
    ClassObject* cls;
    struct ObjectHeader* prevLive;
    struct ObjectHeader* nextLive;
} ObjectHeader;
typedef ObjectHeader* ObjectHandle;

typedef struct ArrayRecord* ArrayHandle;
typedef struct ArrayBlock* FastBooleanArray;
@struct_tags@]=])
  string(CONFIGURE "${handle_types}" handle_types @ONLY)
  file(CONFIGURE OUTPUT ${dir}/include/morvane.h @ONLY CONTENT [=[
/* The runtime's entries as compiled code and plug-ins see them. Generated
   from the runtime's entry lists; do not edit. Every entry is a cdecl
   routine reached by its name; objects, strings and arrays are handles. */
#ifndef MORVANE_H
#define MORVANE_H

@handle_types@
/* Layout numbers of the runtime's records and classes. */
@constants@
#ifdef __cplusplus
extern "C" {
#endif
@decls@
#ifdef __cplusplus
}
#endif

#endif
]=])
  file(CONFIGURE OUTPUT ${dir}/entrytable_generated.cpp @ONLY CONTENT [=[
// Generated from the runtime's entry lists; do not edit.
#include <type_traits>

#include "runtime/main/win32/runtimemain.h"
@includes@
// Each routine has exactly the type its list gives it, and each layout
// number matches the runtime's own.
@checks@
namespace vx {
namespace {

static_assert(@count@ <= kEntryTableSlots, "the entry lists outgrow the table");

const EntrySlot kEntryTable[kEntryTableSlots] = {
@slots@};

}  // namespace

const EntrySlot* GeneratedEntryTable() { return kEntryTable; }

}  // namespace vx
]=])
  file(CONFIGURE OUTPUT ${dir}/entrynames.txt @ONLY CONTENT "@names@")

  file(READ ${CMAKE_SOURCE_DIR}/runtime/plugins/pluginrecords.h records)
  file(READ ${CMAKE_SOURCE_DIR}/runtime/plugins/dbrecords.h db_records)
  string(APPEND records "\n${db_records}")
  file(READ ${CMAKE_SOURCE_DIR}/runtime/ui/picturedescription.h picture_records)
  file(READ ${CMAKE_SOURCE_DIR}/pluginsdk/sdkapi.h.in sdk_api)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${CMAKE_SOURCE_DIR}/runtime/plugins/pluginrecords.h ${CMAKE_SOURCE_DIR}/runtime/plugins/dbrecords.h
               ${CMAKE_SOURCE_DIR}/runtime/ui/picturedescription.h
               ${CMAKE_SOURCE_DIR}/pluginsdk/sdkapi.h.in)
  file(CONFIGURE OUTPUT ${dir}/pluginsdk/include/morvaneplugin.h @ONLY CONTENT [=[
/* The plug-in SDK: the one header a plug-in includes. Generated from the
   runtime's entry lists and its record layouts; do not edit.
   A plug-in defines PluginEntry (its registrations) and links the SDK
   library, which exports VEXAPluginMain. Every runtime entry below is a
   wrapper that finds the runtime's routine by name on first use; an entry
   the runtime lacks answers zero (or nil, or nothing) and is asked for again
   on the next call. */
#ifndef MORVANE_PLUGIN_H
#define MORVANE_PLUGIN_H

@handle_types@
@constants@
@records@
@picture_records@
@sdk_api@
@wrappers@
/* Entries the plug-in interface names that this runtime does not provide:
   their wrappers always answer zero (or nil, or nothing). */
@absent_wrappers@
#endif
]=])
endfunction()
