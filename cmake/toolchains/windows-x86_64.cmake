# Windows on x86-64, cross-built with Debian's mingw-w64 and run under wine.
# The POSIX-threads compilers: the win32-threads ones lack std::mutex, which
# GoogleTest needs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(modinv_target x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${modinv_target}-gcc-posix)
set(CMAKE_CXX_COMPILER ${modinv_target}-g++-posix)
set(CMAKE_RC_COMPILER ${modinv_target}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${modinv_target})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Quiet, because the tests compare standard error: wine's own diagnostics are
# off, and a new wine prefix is made without offering to install .NET or Gecko.
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= wine)
