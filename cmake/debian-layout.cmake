# Run by CPack in its staging folder before a package is made.
#
# The source tarball gets the time of the commit it was made from, so that
# `make package` in the unpacked tree makes the same .deb as in the clone.
if(CPACK_SOURCE_INSTALLED_DIRECTORIES)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    file(WRITE "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/.source-date-epoch" "$ENV{SOURCE_DATE_EPOCH}\n")
  endif()
  return()
endif()

# The .deb: Debian keeps the manual pages and the changelog compressed (gzip
# -n: no name or time inside, so the package does not change with the build
# time) and the licence as share/doc/PACKAGE/copyright. A package for
# another processor gets its dependencies here, from the target's libraries.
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

if(CPACK_MUSTERLY_TARGET_LIBRARIES)
  # dpkg-shlibdeps wants a debian/control beside the files it looks at.
  set(stage "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
  file(WRITE "${stage}/debian/control" "")
  file(GLOB programs "${root}/bin/*")
  execute_process(COMMAND dpkg-shlibdeps -l${CPACK_MUSTERLY_TARGET_LIBRARIES} -O ${programs}
                  WORKING_DIRECTORY "${stage}" RESULT_VARIABLE failed
                  OUTPUT_VARIABLE found ERROR_VARIABLE errors OUTPUT_STRIP_TRAILING_WHITESPACE)
  file(REMOVE_RECURSE "${stage}/debian")
  if(failed OR NOT found MATCHES "^shlibs:Depends=")
    message(FATAL_ERROR "dpkg-shlibdeps found no dependencies: ${errors}")
  endif()
  string(REGEX REPLACE "^shlibs:Depends=" "" depends "${found}")
  # libc6:armhf, libgcc-s1-armhf-cross: libc6, libgcc-s1.
  string(REPLACE ":${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}" "" depends "${depends}")
  string(REPLACE "-${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}-cross" "" depends "${depends}")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
endif()
