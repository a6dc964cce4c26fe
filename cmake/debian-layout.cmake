# Run by CPack in its staging folder before the .deb is made: Debian keeps
# manual pages and the changelog compressed (gzip -n, so the package does not
# change with the build time) and the licence as doc/PACKAGE/copyright.
file(GLOB_RECURSE staged_docs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/musterly/CHANGELOG")
message(STATUS "staging: ${CPACK_TEMPORARY_INSTALL_DIRECTORY} ${CPACK_TEMPORARY_DIRECTORY} ${staged_docs}")
