# Run by cpack on the Debian package's staging tree before it is packed: what Debian policy
# asks of every package beyond the installed files, so that lintian finds no error.
#   - the man page compressed with gzip -9n (no name or time stored, the same bytes each time);
#   - /usr/share/doc/lzh/copyright: the license;
#   - /usr/share/doc/lzh/changelog.gz: one entry for this version, pointing at NEWS.md.
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${root}/share/doc/lzh")
if(NOT EXISTS "${doc}/LICENSE")
  message(FATAL_ERROR "Debian staging: ${doc}/LICENSE is missing")
endif()

file(GLOB pages "${root}/share/man/man*/*.[0-9]")
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Debian staging: gzip ${page} failed")
  endif()
endforeach()

file(COPY_FILE "${doc}/LICENSE" "${doc}/copyright")

string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE "${doc}/changelog"
  "lzh (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium\n\n"
  "  * Version ${CPACK_PACKAGE_VERSION}: see /usr/share/doc/lzh/NEWS.md for what it brings.\n\n"
  " -- ${LZH_PACKAGE_MAINTAINER}  ${date}\n")
execute_process(COMMAND gzip -9nf "${doc}/changelog" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Debian staging: gzip ${doc}/changelog failed")
endif()
