# Cross build for aarch64 (Debian architecture arm64), run under qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(MUSTERLY_TRIPLE aarch64-linux-gnu)
set(MUSTERLY_QEMU_ARCH aarch64)
set(MUSTERLY_LOADER ld-linux-aarch64.so.1)
set(MUSTERLY_DEBIAN_ARCH arm64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
