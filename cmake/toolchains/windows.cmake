# Windows on the machine MODINV_ARCH (a cache variable or, as the presets give
# it, an environment variable), one of the rows of packaging/machines.json's
# windows, cross-built with Debian's mingw-w64 and run under wine.
# The POSIX-threads compilers: the win32-threads ones lack std::mutex, which
# GoogleTest needs.
include(${CMAKE_CURRENT_LIST_DIR}/../ModinvArchitecture.cmake)
modinv_machine_to_build_for("Windows machine" windows modinv_arch)

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${MODINV_ARCH})

set(CMAKE_C_COMPILER ${modinv_arch_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${modinv_arch_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${modinv_arch_triplet}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${modinv_arch_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Quiet, because the tests compare standard error: wine's own diagnostics are
# off, and a new wine prefix is made without offering to install .NET or Gecko.
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= wine)
