# Linux on 32-bit x86, where long is 32 bits, with Debian's g++-i686-linux-gnu.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(modinv_target i686-linux-gnu)
set(modinv_qemu qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
