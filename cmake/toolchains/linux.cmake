# Linux on the machine MODINV_ARCH (a cache variable or, as the presets give
# it, an environment variable), named as `uname -m` names it: one of the rows
# in packaging/machines.json. On that machine itself the build is native;
# on any other it is cross-built with Debian's g++-<triplet>, against the C
# library in /usr/<triplet>, and its programs run under qemu-user.
include(${CMAKE_CURRENT_LIST_DIR}/../ModinvArchitecture.cmake)
modinv_machine_to_build_for("Linux machine (as uname -m names it)" machines modinv_arch)

if(NOT MODINV_ARCH STREQUAL CMAKE_HOST_SYSTEM_PROCESSOR OR
   NOT CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux")
  set(CMAKE_SYSTEM_NAME Linux)
  set(CMAKE_SYSTEM_PROCESSOR ${MODINV_ARCH})
  set(CMAKE_C_COMPILER ${modinv_arch_triplet}-gcc)
  set(CMAKE_CXX_COMPILER ${modinv_arch_triplet}-g++)
  set(CMAKE_FIND_ROOT_PATH /usr/${modinv_arch_triplet})
  set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
  set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${modinv_arch_qemu} -L /usr/${modinv_arch_triplet})
  # The emulator's program and the Debian package that has it, for the line
  # that says so where it is missing (tests/CMakeLists.txt).
  set(MODINV_EMULATOR_NEEDS ${modinv_arch_qemu} qemu-user)
endif()
