# Release binaries: with LZH_SPLIT_DEBUG on, each shipped binary is stripped after linking and
# its debug information is kept beside it in NAME.debug, which the binary names in a
# .gnu_debuglink section, so that a debugger (gdb, or addr2line -e NAME.debug) still finds it.
#
#   lzh_split_debug(TARGET)
#
# Needs a build type that compiles with -g (RelWithDebInfo, the default). Works for ELF and, with
# the mingw-w64 objcopy, for PE files.
option(LZH_SPLIT_DEBUG "Strip the module and lzh, keeping their debug information in NAME.debug" OFF)

function(lzh_split_debug target)
  if(NOT LZH_SPLIT_DEBUG)
    return()
  endif()
  if(NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "LZH_SPLIT_DEBUG needs objcopy (CMAKE_OBJCOPY is not set)")
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(strip --strip-all)
  else()
    # A module's dynamic symbol table (or a DLL's export table) stays either way.
    set(strip --strip-unneeded)
  endif()
  # The debug link holds the file name only: the debug file is looked up beside the binary.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE_NAME:${target}> $<TARGET_FILE_NAME:${target}>.debug
    COMMAND ${CMAKE_OBJCOPY} ${strip} $<TARGET_FILE_NAME:${target}>
    COMMAND ${CMAKE_OBJCOPY} --add-gnu-debuglink=$<TARGET_FILE_NAME:${target}>.debug $<TARGET_FILE_NAME:${target}>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    COMMENT "Stripping ${target}, its debug information kept beside it (.debug)"
    VERBATIM)
endfunction()
