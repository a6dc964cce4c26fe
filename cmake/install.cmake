# What `cmake --install` puts where, and the Debian package built from it.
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
install(FILES README.md LICENSE CHANGELOG DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES examples/musterly.cron examples/musterly.service examples/musterly.timer examples/musterly.path
              examples/musterly@.service examples/musterly@.timer
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
foreach(program musterly musterly-config musterly-view musterly-sample)
  install(FILES completions/musterly DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${program})
endforeach()

# The Debian package: the same files under /usr, with the manual pages and the
# changelog compressed and the licence as the copyright file, as Debian wants
# them (cmake/debian-layout.cmake does that in CPack's staging folder).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME musterly)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_CONTACT "${MUSTERLY_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "user list creator for Telegard 3.0 bulletin boards")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The Depends line comes from dpkg-shlibdeps (dpkg-dev); without it, the C
# library the programs link is named by hand.
find_program(MUSTERLY_SHLIBDEPS dpkg-shlibdeps)
if(MUSTERLY_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6")
endif()
if(CMAKE_CROSSCOMPILING AND MUSTERLY_DEBIAN_ARCH)
  # A package for the cross toolchain's target (cmake/toolchains/): its
  # architecture, and its dependencies found among the target's libraries.
  # dpkg-shlibdeps names the packages of Debian's cross libraries with the
  # architecture (libc6:arm64, libgcc-s1-armhf-cross): debian-layout.cmake
  # runs it itself and keeps the plain names, as on the target.
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${MUSTERLY_DEBIAN_ARCH})
  if(MUSTERLY_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
    set(CPACK_MUSTERLY_TARGET_LIBRARIES /usr/${MUSTERLY_TRIPLE}/lib)
  endif()
endif()
set(CPACK_PACKAGE_DESCRIPTION
    "musterly reads the CONFIG.TG and USERS.DAT of a Telegard 3.0 board run in
DOSBox, dosemu2 or Wine and writes a ready-made list of its users, with the
board's pipe colour codes, for the board to show to callers; it runs from
cron or a systemd timer. musterly-config is a full-screen editor for its
settings with a live colour preview; musterly-view shows the list as callers
see it, or writes it as ANSI text or a web page; musterly-sample writes a
sample board.")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian-layout.cmake)

# The source tarball (`make dist`): the tree as it is, without build folders,
# the demo or version control, in musterly-VERSION/.
string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" source_pattern "${CMAKE_SOURCE_DIR}")
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}")
set(ignored
    "^${source_pattern}/\\.git(/|$)"
    "^${source_pattern}/build[^/]*(/|$)"
    "^${source_pattern}/demo(/|$)"
    "^${source_pattern}/\\.source-date-epoch$"
    "~$" "\\.swp$")
# CPack reads the patterns back from a file it writes as CMake code, where a
# backslash escapes again: each is written twice to arrive once.
string(REPLACE "\\" "\\\\" CPACK_SOURCE_IGNORE_FILES "${ignored}")
include(CPack)
