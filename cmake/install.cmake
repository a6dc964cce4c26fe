# What `cmake --install` puts where (the Debian package, made from debian/,
# installs the same files under /usr), and the source tarball.
# Installed: the four programs into bin, their manual pages into man1, their
# bash completion where bash-completion looks (share/bash-completion/completions,
# one file under each program's name), the README, LICENSE and CHANGELOG into
# the doc folder, and the examples for unattended runs (cron lines, the user's
# systemd service, timer and path unit, the system service and timer for a
# board's own user) into the doc folder's examples.
include(GNUInstallDirs)

install(TARGETS musterly musterly-config musterly-view musterly-sample RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES man/musterly.1 man/musterly-config.1 man/musterly-view.1 man/musterly-sample.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
# CHANGELOG is a link to debian/changelog, where Debian's tools read it.
install(FILES debian/changelog DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME CHANGELOG)
install(FILES examples/musterly.cron examples/musterly.service examples/musterly.timer examples/musterly.path
              examples/musterly@.service examples/musterly@.timer
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
foreach(program musterly musterly-config musterly-view musterly-sample)
  install(FILES completions/musterly DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${program})
endforeach()

# The source tarball (`make dist`): the tree as it is, without build folders,
# the demo, version control or what a package build leaves in the tree, in
# musterly-VERSION/.
string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" source_pattern "${CMAKE_SOURCE_DIR}")
set(CPACK_PACKAGE_NAME musterly)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/tarball-epoch.cmake)
set(ignored
    "^${source_pattern}/\\.git(/|$)"
    "^${source_pattern}/build[^/]*(/|$)"
    "^${source_pattern}/demo(/|$)"
    "^${source_pattern}/\\.source-date-epoch$"
    "^${source_pattern}/obj-[^/]*(/|$)"
    "^${source_pattern}/debian/(musterly|\\.debhelper|tmp)(/|$)"
    "^${source_pattern}/debian/(files|debhelper-build-stamp|[^/]*\\.substvars|[^/]*\\.debhelper\\.log)$"
    "~$" "\\.swp$")
# CPack reads the patterns back from a file it writes as CMake code, where a
# backslash escapes again: each is written twice to arrive once.
string(REPLACE "\\" "\\\\" CPACK_SOURCE_IGNORE_FILES "${ignored}")
include(CPack)
