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
# off, and a new wine prefix is made without offering to install .NET or Gecko
# and without menu entries in the user's desktop folders. The prefix is the
# build folder's own, so that the tests neither make nor change the user's
# ~/.wine (tests/CMakeLists.txt makes it before they run).
set(MODINV_WINE_ENVIRONMENT WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=
                            WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix)
set(CMAKE_CROSSCOMPILING_EMULATOR env ${MODINV_WINE_ENVIRONMENT} wine)
set(MODINV_EMULATOR_NEEDS wine wine)
