# vx_add_plugin(name sources...): a plug-in library name.dll for the target
# tree, linked statically with the plug-in SDK (VEXAPluginMain and the
# wrappers of the runtime's entries it calls) and nothing of the runtime.
function(vx_add_plugin name)
  add_library(${name} SHARED ${ARGN})
  target_link_libraries(${name} PRIVATE vxpluginsdk)
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".dll")
  target_link_options(${name} PRIVATE -static -static-libgcc -Wl,--gc-sections)
endfunction()
