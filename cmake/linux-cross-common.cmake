# Shared by the Linux toolchain files: Debian's cross compilers for one
# architecture, every program linked statically, and tests run under Debian's
# qemu-user-static through the emulator setting. A static program needs no
# sysroot under qemu-user and no shared library on the target.
#
# Plain -static, as SKEDMILL_STATIC links the native program (a static PIE
# could not be had here anyway: glibc of Debian's armhf, mipsel and mips
# ports ships no static-PIE start file, rcrt1.o).
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${SKEDMILL_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${SKEDMILL_CROSS_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${SKEDMILL_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# add_test(NAME ... COMMAND <target>) runs the program under qemu-user.
set(CMAKE_CROSSCOMPILING_EMULATOR ${SKEDMILL_QEMU})
