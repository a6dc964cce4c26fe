# What the system offers beyond POSIX, checked once here. Each found feature
# becomes a compile definition MUSTERLY_HAVE_<NAME>=1 (else 0) on every
# target; the platform files take the feature or its portable fallback.
# MUSTERLY_FORCE_FALLBACKS takes every fallback even where the feature is
# there: that is how the roads of macOS and the BSDs are tested on Linux.

# The platform folder each part takes its system-bound files from
# (src/<part>/<platform>/), picked once here: a second system adds a folder.
if(WIN32)
  set(MUSTERLY_PLATFORM windows)
else()
  set(MUSTERLY_PLATFORM posix)
endif()

# Files over 2 GB on every target, 32-bit ones included.
add_compile_definitions(_FILE_OFFSET_BITS=64)

include(CheckSymbolExists)
include(CheckLinkerFlag)

option(MUSTERLY_FORCE_FALLBACKS "Use the portable fallback of every Linux-only call (tests the macOS/BSD roads)" OFF)

set(CMAKE_REQUIRED_DEFINITIONS -D_GNU_SOURCE)
check_symbol_exists(O_TMPFILE "fcntl.h" MUSTERLY_CHECK_O_TMPFILE)
check_symbol_exists(O_PATH "fcntl.h" MUSTERLY_CHECK_O_PATH)
check_symbol_exists(AT_EMPTY_PATH "fcntl.h" MUSTERLY_CHECK_AT_EMPTY_PATH)
check_symbol_exists(getrandom "sys/random.h" MUSTERLY_CHECK_GETRANDOM)
check_symbol_exists(getentropy "unistd.h" MUSTERLY_CHECK_GETENTROPY)
check_symbol_exists(pipe2 "unistd.h" MUSTERLY_CHECK_PIPE2)
unset(CMAKE_REQUIRED_DEFINITIONS)

foreach(feature O_TMPFILE O_PATH AT_EMPTY_PATH GETRANDOM GETENTROPY PIPE2)
  if(MUSTERLY_CHECK_${feature} AND NOT MUSTERLY_FORCE_FALLBACKS)
    add_compile_definitions(MUSTERLY_HAVE_${feature}=1)
  else()
    add_compile_definitions(MUSTERLY_HAVE_${feature}=0)
  endif()
endforeach()
# /proc/self/fd names an open descriptor (Linux): asked at run time, and
# never with the fallbacks forced nor on Windows.
if(MUSTERLY_FORCE_FALLBACKS OR WIN32)
  add_compile_definitions(MUSTERLY_HAVE_PROC_FD=0)
else()
  add_compile_definitions(MUSTERLY_HAVE_PROC_FD=1)
endif()

# The printf dialect of the host's own printf-style calls, for the compiler's
# format checks: mingw-w64's C++ library formats with its own printf (the GNU
# conversions, %zu and %lld among them), not with Windows' msvcrt.
if(WIN32)
  add_compile_definitions(MUSTERLY_PRINTF_FORMAT=gnu_printf)
else()
  add_compile_definitions(MUSTERLY_PRINTF_FORMAT=printf)
endif()

# On Windows the programs (and the test programs) sit side by side at the
# top of the build folder, as they go into the package.
if(WIN32)
  set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()

# mingw-w64 keeps the checked string calls _FORTIFY_SOURCE makes in libssp,
# linked statically as the rest of its runtime.
if(WIN32)
  link_libraries(ssp)
endif()

# The hardening a Debian package is expected to carry, where the linker takes it.
check_linker_flag(CXX "-Wl,-z,relro,-z,now" MUSTERLY_LINKER_RELRO)
if(MUSTERLY_LINKER_RELRO)
  add_link_options(-Wl,-z,relro,-z,now)
endif()
