# modinv::options carries the language level, warnings, sanitizers and linking
# that every target of this project is built with. Each target links it
# privately, so nothing here leaks into a project that uses ours.
add_library(modinv_options INTERFACE)
add_library(modinv::options ALIAS modinv_options)

target_compile_features(modinv_options INTERFACE cxx_std_17)

if(MSVC)
  target_compile_options(modinv_options INTERFACE /W4 /permissive-
                         $<$<BOOL:${MODINV_WARNINGS_AS_ERRORS}>:/WX>)
else()
  target_compile_options(modinv_options INTERFACE -Wall -Wextra -Wpedantic -Wconversion
                         -Wsign-conversion -Wshadow
                         $<$<BOOL:${MODINV_WARNINGS_AS_ERRORS}>:-Werror>)
endif()

# The hardening that distributions give their own programs. ELF programs get
# ASLR (PIE), a strong stack protector, checked string and memory functions,
# stack clash protection, and relocations that are read-only after start-up
# (full RELRO with immediate binding). Windows programs are given ASLR and NX
# by the linker already, and get the stack protector.
if(MODINV_HARDENED)
  if(MSVC)
    message(FATAL_ERROR "MODINV_HARDENED is for GCC and Clang")
  endif()
  # Linked with it too, for mingw-w64, whose protector lives in libssp.
  target_compile_options(modinv_options INTERFACE -fstack-protector-strong)
  target_link_options(modinv_options INTERFACE -fstack-protector-strong)
  if(NOT WIN32)
    # Some compilers define _FORTIFY_SOURCE themselves, at another level; it
    # needs optimisation, which a Debug build lacks.
    target_compile_options(modinv_options INTERFACE
                           "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>"
                           -fstack-clash-protection -fPIE)
    target_link_options(modinv_options INTERFACE LINKER:-z,relro,-z,now)
    if(NOT MODINV_LINK_STATIC)
      target_link_options(modinv_options INTERFACE -pie)
    endif()
  endif()
endif()

if(MODINV_LINK_STATIC)
  if(MSVC)
    message(FATAL_ERROR "MODINV_LINK_STATIC is for GCC and Clang")
  endif()
  # A static program is position-independent too when hardened, so that it
  # still gets ASLR with nothing else installed, where the C library has the
  # start files for that (rcrt1.o). Elsewhere it is static at a fixed address,
  # with the rest of the hardening.
  set(modinv_static_pie OFF)
  if(MODINV_HARDENED AND NOT WIN32)
    include(CheckLinkerFlag)
    check_linker_flag(CXX -static-pie modinv_have_static_pie)
    set(modinv_static_pie ${modinv_have_static_pie})
    if(NOT modinv_static_pie)
      message(STATUS "The program is static at a fixed address: this C library cannot start a static-pie one")
    endif()
  endif()
  if(modinv_static_pie)
    target_link_options(modinv_options INTERFACE -static-pie)
    # Such a program relocates itself at start-up; packed relative relocations
    # (DT_RELR) make that a sixth cheaper, where the linker has them. A linker
    # that lacks them for the machine (binutils 2.40 for aarch64) says that it
    # ignores the flag, and still succeeds.
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_LINK_OPTIONS -Wl,-z,pack-relative-relocs)
    check_cxx_source_compiles("int main() { return 0; }" modinv_have_relr
                              FAIL_REGEX "pack-relative-relocs ignored")
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
    if(modinv_have_relr)
      target_link_options(modinv_options INTERFACE LINKER:-z,pack-relative-relocs)
    endif()
  else()
    target_link_options(modinv_options INTERFACE -static)
  endif()
endif()

# A fuzzing build instruments everything for libFuzzer, with the sanitizers
# that turn silent faults into findings.
set(modinv_sanitizers ${MODINV_SANITIZERS})
if(MODINV_BUILD_FUZZER)
  list(APPEND modinv_sanitizers address undefined)
  list(REMOVE_DUPLICATES modinv_sanitizers)
endif()

if(modinv_sanitizers)
  if(MSVC)
    message(FATAL_ERROR "MODINV_SANITIZERS and MODINV_BUILD_FUZZER are for GCC and Clang")
  endif()
  list(JOIN modinv_sanitizers "," modinv_sanitizer_list)
  target_compile_options(modinv_options INTERFACE -fsanitize=${modinv_sanitizer_list}
                         $<$<BOOL:${MODINV_BUILD_FUZZER}>:-fsanitize=fuzzer-no-link>
                         -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(modinv_options INTERFACE -fsanitize=${modinv_sanitizer_list})
endif()
