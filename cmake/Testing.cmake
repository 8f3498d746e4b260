# Test helpers for both build trees.
#
# Host tree: GoogleTest from the system packages; tests run natively.
# Target tree: GoogleTest built from Debian's source package with the cross
# toolchain; every test executable runs under Wine as one ctest entry, inside
# a Wine prefix of the build tree, with Xvfb when there is no display.

set(VX_WINE_ENV "${CMAKE_SOURCE_DIR}/tests/support/wine/wine-env.sh")
set(VX_WINE_STATE "${CMAKE_BINARY_DIR}/wine")

if(VX_TARGET)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

  add_test(NAME wine_env_start COMMAND ${VX_WINE_ENV} start)
  set_tests_properties(wine_env_start PROPERTIES FIXTURES_SETUP wine_env
                       ENVIRONMENT "VX_WINE_STATE=${VX_WINE_STATE}")
  add_test(NAME wine_env_stop COMMAND ${VX_WINE_ENV} stop)
  set_tests_properties(wine_env_stop PROPERTIES FIXTURES_CLEANUP wine_env
                       ENVIRONMENT "VX_WINE_STATE=${VX_WINE_STATE}")
else()
  find_package(GTest REQUIRED)
endif()

# vx_add_gtest(name SOURCES ... LIBS ...): one test executable, one ctest entry.
function(vx_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  if(VX_TARGET)
    target_link_libraries(${name} PRIVATE vxtestmain)
    vx_add_wine_test(${name} $<TARGET_FILE:${name}>)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main)
    add_test(NAME ${name} COMMAND ${name})
  endif()
endfunction()

# vx_add_wine_test(name command...): runs a command under the Wine environment.
# The command's first word is a Windows program or a host script that uses
# tests/support/wine/wine-env.sh itself.
function(vx_add_wine_test name)
  add_test(NAME ${name} COMMAND ${VX_WINE_ENV} run ${ARGN})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine_env
                       ENVIRONMENT "VX_WINE_STATE=${VX_WINE_STATE}" TIMEOUT 300)
endfunction()

# vx_add_wine_script_test(name script args...): a host script that drives
# Windows programs through `wine-env.sh run`.
function(vx_add_wine_script_test name script)
  add_test(NAME ${name} COMMAND bash ${script} ${ARGN})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine_env
                       ENVIRONMENT "VX_WINE_STATE=${VX_WINE_STATE};VX_WINE_ENV=${VX_WINE_ENV}" TIMEOUT 300)
endfunction()
