# vx_add_plugin(name sources...): a plug-in library name.dll for the target
# tree, linked statically with the plug-in SDK (VEXAPluginMain and the
# wrappers of the runtime's entries it calls) and nothing of the runtime.
function(vx_add_plugin name)
  add_library(${name} SHARED ${ARGN})
  target_link_libraries(${name} PRIVATE vxpluginsdk)
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".dll")
  # Stripped, and each at a base address of its own so that loading several
  # plug-ins relocates none of them.
  target_link_options(${name} PRIVATE -static -static-libgcc -s -Wl,--gc-sections -Wl,--enable-auto-image-base)
endfunction()
