# Shared by the Linux toolchain files: Debian's cross compilers for one
# architecture, every program linked statically, and tests run under Debian's
# qemu-user-static through the emulator setting. A static program needs no
# sysroot under qemu-user and no shared library on the target.
#
# Plain -static, not -static-pie: glibc of Debian's armhf, mipsel and mips
# ports ships no static-PIE start file (rcrt1.o), so one link mode serves all
# four. SKEDMILL_STATIC (-static-pie on the program) must stay off here: on
# top of -static it gives a program that crashes at start on aarch64, and on
# the other three it does not link.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${SKEDMILL_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${SKEDMILL_CROSS_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${SKEDMILL_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
if(SKEDMILL_STATIC)
  message(FATAL_ERROR "SKEDMILL_STATIC is for native builds: ${CMAKE_CURRENT_LIST_FILE} links every program with -static already")
endif()

# add_test(NAME ... COMMAND <target>) runs the program under qemu-user.
set(CMAKE_CROSSCOMPILING_EMULATOR ${SKEDMILL_QEMU})
