# 32-bit big-endian MIPS Linux (MIPS32r2, o32 ABI), run under qemu-mips: the
# one big-endian target, where a byte-order slip in the guide pair shows.
set(CMAKE_SYSTEM_PROCESSOR mips)
set(SKEDMILL_CROSS_TRIPLET mips-linux-gnu)
set(SKEDMILL_QEMU qemu-mips-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross-common.cmake)
