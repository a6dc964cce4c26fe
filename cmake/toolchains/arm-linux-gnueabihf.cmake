# Cross build for armhf (Debian architecture armhf), run under qemu-arm.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(MUSTERLY_TRIPLE arm-linux-gnueabihf)
set(MUSTERLY_QEMU_ARCH arm)
set(MUSTERLY_LOADER ld-linux-armhf.so.3)
set(MUSTERLY_DEBIAN_ARCH armhf)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
