# 32-bit ARM Linux, hard-float ABI (Debian armhf: ARMv7, VFPv3-D16), run under qemu-arm.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(SKEDMILL_CROSS_TRIPLET arm-linux-gnueabihf)
set(SKEDMILL_QEMU qemu-arm-static)
set(SKEDMILL_PACKAGE_ARCH armhf)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross-common.cmake)
