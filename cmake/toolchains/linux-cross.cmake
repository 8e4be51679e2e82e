# What the Linux cross toolchains share: Debian's cross compiler for
# ${modinv_target}, its sysroot under /usr, and qemu-user to run its programs,
# given as ${modinv_qemu}. Each toolchain file sets those two and includes this.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${modinv_target}-gcc)
set(CMAKE_CXX_COMPILER ${modinv_target}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${modinv_target})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${modinv_qemu} -L /usr/${modinv_target})
