# What a user installs, and the packages made of it by `cmake --build BUILD --target package`:
#   Linux:   lzh_VERSION_ARCH.deb and lzh-VERSION-linux-ARCH.tar.gz (the `cmake --install` tree)
#   Windows: lzh-VERSION-windows-x64.zip (LZH.dll, lzh.exe and the documents, side by side)
# scripts/release makes all three and checks them.

# The documents every package carries. On Windows they sit beside the programs, with the notes
# for a host in docs/.
if(WIN32)
  install(FILES README.md LICENSE NEWS.md DESTINATION .)
  install(FILES docs/windows.md DESTINATION docs)
else()
  install(FILES README.md LICENSE NEWS.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/lzh)
endif()

set(CPACK_PACKAGE_NAME lzh)
set(CPACK_PACKAGE_VENDOR "${LZH_AUTHORS}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "archiver for LHA (.lzh) files, with an LHA codec plug-in")
set(CPACK_PACKAGE_DESCRIPTION
  "lzh creates, lists, tests and extracts LHA archives (header levels 0 to 3, the\n"
  "methods -lh0- to -lh7- and the older LHarc, LArc and PMarc ones it can read),\n"
  "with the LHA commands and modifiers LHA users type. The compression itself is\n"
  "done by the LZH plug-in, a loadable module with seventeen exported functions\n"
  "that archiver hosts load as well.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
# A release build (LZH_SPLIT_DEBUG, as scripts/release makes it) strips the binaries when they
# are linked and keeps their debug files in the build tree. In any other build the packages get
# stripped copies, and the debug information stays only in the build tree's binaries.
if(LZH_SPLIT_DEBUG)
  set(CPACK_STRIP_FILES OFF)
else()
  set(CPACK_STRIP_FILES ON)
endif()

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(LZH_PACKAGE_ARCH x86_64)
  set(LZH_PACKAGE_WINDOWS_ARCH x64)
else()
  set(LZH_PACKAGE_ARCH ${CMAKE_SYSTEM_PROCESSOR})
  set(LZH_PACKAGE_WINDOWS_ARCH ${CMAKE_SYSTEM_PROCESSOR})
endif()

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME lzh-${PROJECT_VERSION}-windows-${LZH_PACKAGE_WINDOWS_ARCH})
else()
  set(CPACK_GENERATOR "DEB;TGZ")
  set(CPACK_PACKAGE_FILE_NAME lzh-${PROJECT_VERSION}-linux-${LZH_PACKAGE_ARCH})
  # lzh_VERSION_ARCH.deb, the architecture as dpkg names it.
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(LZH_PACKAGE_MAINTAINER "LZH authors <lzh@example.org>" CACHE STRING
      "The Maintainer field of the Debian package")
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LZH_PACKAGE_MAINTAINER}")
  # The dependencies are what dpkg-shlibdeps finds the binaries need.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
  # Per generator: the Debian package also gets what Debian policy asks of every package.
  set(LZH_DEB_STAGING_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/DebianStaging.cmake)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/CPackOptions.cmake.in
                 ${PROJECT_BINARY_DIR}/CPackOptions.cmake @ONLY)
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackOptions.cmake)
endif()

include(CPack)
