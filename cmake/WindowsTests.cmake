# Test support for the Windows cross build. There is no GoogleTest built for mingw to find, so
# it is built here from the sources Debian ships (package googletest), and every test program
# becomes one ctest entry that runs the whole program under the cross-compiling emulator (Wine):
# starting Wine once per test case would take far longer than the tests themselves.
set(LZH_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for the cross build")
if(NOT EXISTS ${LZH_GTEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${LZH_GTEST_SOURCE_DIR} (install googletest)")
endif()

set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(${LZH_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Third-party code: its warnings are not ours to fail on.
foreach(lib gtest gtest_main)
  target_compile_options(${lib} PRIVATE -w)
  set_target_properties(${lib} PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
endforeach()
if(NOT TARGET GTest::gtest_main)
  add_library(GTest::gtest ALIAS gtest)
  add_library(GTest::gtest_main ALIAS gtest_main)
endif()

# Stands in for GoogleTest's per-case discovery: one ctest entry per program, run from the
# program's directory so that relative paths behave as on Linux.
function(gtest_discover_tests target)
  add_test(NAME ${target} COMMAND ${target})
  set_tests_properties(${target} PROPERTIES TIMEOUT 600 ENVIRONMENT "WINEDEBUG=-all")
endfunction()
