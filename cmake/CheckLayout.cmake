# The layout rules, checked on every build (cmake -P, SOURCE_DIR set):
#  1. Only files inside a win32/ folder include Windows headers or headers
#     that live in a win32/ folder; everything else is platform-free.
#  2. A runtime subsystem includes headers of its own and of the subsystems
#     below it only. From the bottom: core, services, files, ui, net,
#     database, plugins; the composition root (runtime/main) may use all.
set(layers core services files ui net database plugins main)
set(windows_headers "windows\\.h|windowsx\\.h|commctrl\\.h|commdlg\\.h|shlobj\\.h|shellapi\\.h|ole2\\.h|objbase\\.h|winsock2?\\.h|mmsystem\\.h|ws2tcpip\\.h|winbase\\.h|winuser\\.h|wingdi\\.h")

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
  if(file MATCHES "^runtime/([a-z]+)/")
    list(FIND layers ${CMAKE_MATCH_1} layer)
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" header "${line}")
    if(NOT in_win32)
      string(TOLOWER "${header}" lower)
      if(lower MATCHES "^(${windows_headers})$" OR header MATCHES "(^|/)win32/")
        list(APPEND faults "${file}: includes ${header} outside a win32/ folder")
      endif()
    endif()
    if(NOT layer EQUAL -1 AND NOT layer STREQUAL "" AND header MATCHES "^runtime/([a-z]+)/")
      list(FIND layers ${CMAKE_MATCH_1} used)
      if(used GREATER layer)
        list(APPEND faults "${file}: includes ${header} of a subsystem above it")
      endif()
    endif()
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Layout rules broken:\n  ${text}")
endif()
