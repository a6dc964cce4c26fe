# Shared part of the cross toolchains: Debian's cross compiler for
# MUSTERLY_TRIPLE, the target's libraries under /usr/TRIPLE, and qemu-user to
# run what is built.
#
# binfmt_misc is not assumed, so every target program is started as
#   qemu-ARCH /usr/TRIPLE/lib/LOADER --library-path /usr/TRIPLE/lib PROGRAM ...
# (ctest and gtest_discover_tests do it through CMAKE_CROSSCOMPILING_EMULATOR,
# the test scripts through the launchers tests/CMakeLists.txt writes). The
# target's dynamic loader is run by name rather than through qemu's -L prefix:
# -L makes every absolute path the program opens look in /usr/TRIPLE first,
# so "/" itself would list the target's sysroot, not the host's root.
#
# A GoogleTest built for the target with the same compiler is looked for
# under MUSTERLY_CROSS_GTEST (a prefix, given with -D or in the environment;
# .ci/cross builds it from Debian's source in /usr/src/googletest).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${MUSTERLY_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${MUSTERLY_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${MUSTERLY_TRIPLE})
if(DEFINED ENV{MUSTERLY_CROSS_GTEST})
  set(MUSTERLY_CROSS_GTEST "$ENV{MUSTERLY_CROSS_GTEST}")
endif()
if(MUSTERLY_CROSS_GTEST)
  list(APPEND CMAKE_FIND_ROOT_PATH ${MUSTERLY_CROSS_GTEST})
endif()
# Build tools (tmux, perl, groff, bash) are the host's; headers, libraries and
# packages only the target's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR
    qemu-${MUSTERLY_QEMU_ARCH} /usr/${MUSTERLY_TRIPLE}/lib/${MUSTERLY_LOADER}
    --library-path /usr/${MUSTERLY_TRIPLE}/lib)
