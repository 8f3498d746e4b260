# Building application images in the target tree: the application's C code
# is compiled without a C library, and the host image builder turns the
# objects and a description into an image appended to the runtime (an
# executable) or into the four loose image files.

if(VX_HOST_TOOLS_DIR)
  set(VX_IMAGEBUILDER ${VX_HOST_TOOLS_DIR}/tools/imagebuilder/imagebuilder)
endif()

# vx_add_app_code(name sources...): an object library of application code.
function(vx_add_app_code name)
  add_library(${name} OBJECT ${ARGN})
  target_include_directories(${name} PRIVATE ${VX_PUBLIC_INCLUDE})
  target_compile_options(${name} PRIVATE -O1 -ffreestanding -fno-builtin -nostdlib -fno-omit-frame-pointer
                                         -fno-asynchronous-unwind-tables -fno-pic -fno-stack-protector)
endfunction()

# vx_add_app_image(target DESCRIPTION file CODE objlib... [EXE out.exe] [LOOSE dir] [KEEP_PLACEHOLDER]
#                  [STORE file...] [PLUGINS plugin-target...] [PLUGIN_FILES library.dll...])
# STORE files become the resource store's entries 1, 2, ... in order.
# PLUGINS, PLUGIN_FILES: the libraries a `plugins` list of the description
# names (by file name), embedded in the image; targets or built files.
function(vx_add_app_image target)
  cmake_parse_arguments(ARG "KEEP_PLACEHOLDER" "DESCRIPTION;EXE;LOOSE" "CODE;STORE;PLUGINS;PLUGIN_FILES" ${ARGN})
  if(NOT VX_IMAGEBUILDER)
    message(FATAL_ERROR "VX_HOST_TOOLS_DIR must name the host build tree to build application images")
  endif()
  set(objects "")
  foreach(lib IN LISTS ARG_CODE)
    list(APPEND objects $<TARGET_OBJECTS:${lib}>)
  endforeach()
  set(outputs "")
  set(common --entries ${VX_ENTRY_NAMES} --description ${ARG_DESCRIPTION})
  foreach(file IN LISTS ARG_STORE)
    list(APPEND common --store-entry ${file})
  endforeach()
  foreach(plugin IN LISTS ARG_PLUGINS)
    list(APPEND common --plugin $<TARGET_FILE:${plugin}>)
  endforeach()
  foreach(file IN LISTS ARG_PLUGIN_FILES)
    list(APPEND common --plugin ${file})
  endforeach()
  if(ARG_EXE)
    set(extra "")
    if(ARG_KEEP_PLACEHOLDER)
      set(extra --keep-placeholder)
    endif()
    add_custom_command(
      OUTPUT ${ARG_EXE}
      COMMAND ${VX_IMAGEBUILDER} build ${common} --exe $<TARGET_FILE:runtime> -o ${ARG_EXE} ${extra} ${objects}
      DEPENDS ${VX_IMAGEBUILDER} ${ARG_DESCRIPTION} ${VX_ENTRY_NAMES} runtime ${ARG_CODE} ${objects} ${ARG_STORE} ${ARG_PLUGINS} ${ARG_PLUGIN_FILES}
      COMMAND_EXPAND_LISTS
      COMMENT "Building application image ${ARG_EXE}")
    list(APPEND outputs ${ARG_EXE})
  endif()
  if(ARG_LOOSE)
    add_custom_command(
      OUTPUT ${ARG_LOOSE}/code1.dat
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ARG_LOOSE}
      COMMAND ${VX_IMAGEBUILDER} build ${common} --loose ${ARG_LOOSE} ${objects}
      DEPENDS ${VX_IMAGEBUILDER} ${ARG_DESCRIPTION} ${VX_ENTRY_NAMES} ${ARG_CODE} ${objects} ${ARG_STORE} ${ARG_PLUGINS} ${ARG_PLUGIN_FILES}
      COMMAND_EXPAND_LISTS
      COMMENT "Building loose image files in ${ARG_LOOSE}")
    list(APPEND outputs ${ARG_LOOSE}/code1.dat)
  endif()
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()
