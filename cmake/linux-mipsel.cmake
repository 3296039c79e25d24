# 32-bit little-endian MIPS Linux (Debian mipsel: MIPS32r2, o32 ABI), run under qemu-mipsel.
set(CMAKE_SYSTEM_PROCESSOR mipsel)
set(SKEDMILL_CROSS_TRIPLET mipsel-linux-gnu)
set(SKEDMILL_QEMU qemu-mipsel-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross-common.cmake)
