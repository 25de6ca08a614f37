# Windows version resources: every shipped binary gets one, configured from the one template
# cmake/VersionInfo.rc.in with the project version, so that the version stands only in the
# top-level project() call.
#
#   lzh_add_version_resource(TARGET DESCRIPTION)
#
# adds the resource to TARGET (a DLL or an executable) in a Windows build; elsewhere it does
# nothing.
set(LZH_VERSION_MAJOR ${PROJECT_VERSION_MAJOR})
set(LZH_VERSION_MINOR ${PROJECT_VERSION_MINOR})
set(LZH_VERSION_PATCH ${PROJECT_VERSION_PATCH})
foreach(part MAJOR MINOR PATCH)
  if(LZH_VERSION_${part} STREQUAL "")
    set(LZH_VERSION_${part} 0)
  endif()
endforeach()

function(lzh_add_version_resource target description)
  if(NOT WIN32)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  if(type STREQUAL "EXECUTABLE")
    set(LZH_RESOURCE_FILE_TYPE VFT_APP)
    set(suffix ${CMAKE_EXECUTABLE_SUFFIX})
  else()
    set(LZH_RESOURCE_FILE_TYPE VFT_DLL)
    set(suffix ${CMAKE_SHARED_MODULE_SUFFIX})
  endif()
  set(LZH_RESOURCE_DESCRIPTION "${description}")
  set(LZH_RESOURCE_INTERNAL_NAME ${name})
  set(LZH_RESOURCE_FILE_NAME ${name}${suffix})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/VersionInfo.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
