# Run by CPack in its staging folder before the .deb is made. Debian keeps the
# manual pages and the changelog compressed (gzip -n: no name or time inside,
# so the package does not change with the build time) and the licence as
# share/doc/PACKAGE/copyright.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${root}/share/doc/${CPACK_PACKAGE_NAME}")

function(compress file)
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
endfunction()

file(GLOB pages "${root}/share/man/man1/*.1")
foreach(page ${pages})
  compress("${page}")
endforeach()
file(RENAME "${doc}/CHANGELOG" "${doc}/changelog")
compress("${doc}/changelog")
file(RENAME "${doc}/LICENSE" "${doc}/copyright")
