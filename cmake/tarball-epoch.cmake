# Run by CPack in its staging folder before the source tarball is made: the
# tarball gets the time of the commit it was made from, so that a package
# built in the unpacked tree has the same times as one built in the clone.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  file(WRITE "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/.source-date-epoch" "$ENV{SOURCE_DATE_EPOCH}\n")
endif()
