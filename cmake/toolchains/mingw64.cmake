# Cross build for 64-bit Windows 10 and later with Debian's mingw-w64 (the
# POSIX thread model, which std::thread-free code does not need but whose
# runtime Debian ships complete), linked statically: no DLL beside the
# programs. What is built runs under Wine (CMAKE_CROSSCOMPILING_EMULATOR).
#
# A GoogleTest built with the same compiler is looked for under
# MUSTERLY_CROSS_GTEST (a prefix, given with -D or in the environment;
# .ci/windows builds it from Debian's source in /usr/src/googletest).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MUSTERLY_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MUSTERLY_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MUSTERLY_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MUSTERLY_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MUSTERLY_TRIPLE})
if(DEFINED ENV{MUSTERLY_CROSS_GTEST})
  set(MUSTERLY_CROSS_GTEST "$ENV{MUSTERLY_CROSS_GTEST}")
endif()
if(MUSTERLY_CROSS_GTEST)
  list(APPEND CMAKE_FIND_ROOT_PATH ${MUSTERLY_CROSS_GTEST})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No link time in the programs' headers: the same sources give the same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
