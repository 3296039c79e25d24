# 64-bit ARM Linux (Debian arm64), run under qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(SKEDMILL_CROSS_TRIPLET aarch64-linux-gnu)
set(SKEDMILL_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross-common.cmake)
