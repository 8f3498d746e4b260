# The layout rules, checked on every build (cmake -P, SOURCE_DIR set):
#  1. Only files inside a win32/ folder include Windows headers or headers
#     that live in a win32/ folder; everything else is platform-free.
#  2. A runtime subsystem includes headers of its own and of the subsystems
#     below it only. From the bottom: core, services, files, ui, net,
#     database, plugins; the composition root (runtime/main) may use all.
#  3. Inside a subsystem with rooms (`rooms` below), a room includes headers
#     of its own, of the rooms and lower subsystems its line names, and of
#     folders of its subsystem that are no room. A room whose folder does not
#     exist is simply not checked.
#  4. A header whose name says "internal" is included from inside its room
#     only (its subsystem when the subsystem has no rooms).
set(layers core services files ui net database plugins main)
# "room|what it may use": rooms of the same subsystem as sub/room, lower
# subsystems by name. A lower subsystem that a room's line does not name is
# refused to it.
set(rooms
  "core/base|"
  "core/text|core/base"
  "core/objects|core/base core/text"
  "core/memory|core/base core/text core/objects"
  "core/image|core/base core/text core/objects"
  "core/win32|core/base core/text core/objects core/memory core/image"
  "database/store|core"
  "database/sql|database/store core"
  "database/classes|database/sql core services files ui net")
set(windows_headers "windows\\.h|windowsx\\.h|commctrl\\.h|commdlg\\.h|shlobj\\.h|shellapi\\.h|ole2\\.h|objbase\\.h|winsock2?\\.h|mmsystem\\.h|ws2tcpip\\.h|winbase\\.h|winuser\\.h|wingdi\\.h")

set(room_names "")
set(room_subsystems "")
foreach(entry IN LISTS rooms)
  string(REGEX REPLACE "\\|.*$" "" room "${entry}")
  string(REGEX REPLACE "^[^|]*\\|" "" uses "${entry}")
  string(REPLACE " " ";" uses "${uses}")
  string(REPLACE "/" "_" key "${room}")
  set(room_uses_${key} "${uses}")
  list(APPEND room_names ${room})
  string(REGEX REPLACE "/.*$" "" subsystem "${room}")
  list(APPEND room_subsystems ${subsystem})
endforeach()

# The room a path of runtime/ lies in ("" when none) and the owner of its
# internal headers: the room, else the subsystem.
function(room_of path out_room out_owner)
  set(room "")
  set(owner "")
  if(path MATCHES "^runtime/([a-z]+)/")
    set(owner ${CMAKE_MATCH_1})
    if(path MATCHES "^runtime/([a-z]+)/([a-z0-9]+)/")
      set(candidate "${CMAKE_MATCH_1}/${CMAKE_MATCH_2}")
      list(FIND room_names ${candidate} found)
      if(NOT found EQUAL -1)
        set(room ${candidate})
        set(owner ${candidate})
      endif()
    endif()
  endif()
  set(${out_room} "${room}" PARENT_SCOPE)
  set(${out_owner} "${owner}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/runtime/*.cpp ${SOURCE_DIR}/runtime/*.h ${SOURCE_DIR}/runtime/*.c
  ${SOURCE_DIR}/pluginsdk/*.cpp ${SOURCE_DIR}/pluginsdk/*.h
  ${SOURCE_DIR}/plugins/*.cpp ${SOURCE_DIR}/plugins/*.h ${SOURCE_DIR}/plugins/*.c
  ${SOURCE_DIR}/tests/*.cpp ${SOURCE_DIR}/tests/*.h
  ${SOURCE_DIR}/tools/*.cpp ${SOURCE_DIR}/tools/*.h
  ${SOURCE_DIR}/bench/*.cpp ${SOURCE_DIR}/bench/*.h)
set(faults "")
foreach(file IN LISTS sources)
  set(in_win32 OFF)
  if(file MATCHES "(^|/)win32/")
    set(in_win32 ON)
  endif()
  set(layer "")
  set(subsystem "")
  if(file MATCHES "^runtime/([a-z]+)/")
    set(subsystem ${CMAKE_MATCH_1})
    list(FIND layers ${subsystem} layer)
  endif()
  room_of("${file}" room owner)
  file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" header "${line}")
    if(NOT in_win32)
      string(TOLOWER "${header}" lower)
      if(lower MATCHES "^(${windows_headers})$" OR header MATCHES "(^|/)win32/")
        list(APPEND faults "${file}: includes ${header} outside a win32/ folder")
      endif()
    endif()
    if(NOT header MATCHES "^runtime/([a-z]+)/")
      continue()
    endif()
    set(used_subsystem ${CMAKE_MATCH_1})
    list(FIND layers ${used_subsystem} used)
    if(NOT layer EQUAL -1 AND NOT layer STREQUAL "" AND used GREATER layer)
      list(APPEND faults "${file}: includes ${header} of a subsystem above it")
    elseif(room)
      string(REPLACE "/" "_" key "${room}")
      room_of("${header}" used_room used_owner)
      if(used_subsystem STREQUAL subsystem)
        if(used_room AND NOT used_room STREQUAL room)
          list(FIND room_uses_${key} ${used_room} allowed)
          if(allowed EQUAL -1)
            list(APPEND faults "${file}: includes ${header} of room ${used_room}, which ${room} may not use")
          endif()
        endif()
      else()
        list(FIND room_uses_${key} ${used_subsystem} allowed)
        if(allowed EQUAL -1)
          list(APPEND faults "${file}: includes ${header} of subsystem ${used_subsystem}, which ${room} may not use")
        endif()
      endif()
    endif()
    get_filename_component(header_name "${header}" NAME)
    if(header_name MATCHES "internal")
      room_of("${header}" used_room used_owner)
      if(NOT owner STREQUAL used_owner)
        list(APPEND faults "${file}: includes ${header}, internal to runtime/${used_owner}")
      endif()
    endif()
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Layout rules broken:\n  ${text}")
endif()
