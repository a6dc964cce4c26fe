# Cross build for s390x (Debian architecture s390x), run under qemu-s390x.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(MUSTERLY_TRIPLE s390x-linux-gnu)
set(MUSTERLY_QEMU_ARCH s390x)
set(MUSTERLY_LOADER ld64.so.1)
set(MUSTERLY_DEBIAN_ARCH s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
