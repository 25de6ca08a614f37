# Cross build for 64-bit Windows with the mingw-w64 compilers of the posix thread model
# (Debian package g++-mingw-w64-x86-64-posix). Produces LZH.dll, lzh.exe and the test programs.
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# The test programs run under Wine: set LZH_WINE to the wine launcher to override the one
# found here (ctest prefixes every test command with it).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LZH_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LZH_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LZH_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${LZH_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${LZH_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program of the build stands alone: no libstdc++-6.dll, libgcc_s or libwinpthread-1.dll
# has to sit next to it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The launcher for the built programs. Debian's wine64 package installs it outside PATH.
if(DEFINED ENV{LZH_WINE})
  set(LZH_WINE $ENV{LZH_WINE})
else()
  find_program(LZH_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
endif()
if(LZH_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LZH_WINE})
endif()
