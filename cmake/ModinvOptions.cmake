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

if(MODINV_LINK_STATIC)
  if(MSVC)
    message(FATAL_ERROR "MODINV_LINK_STATIC is for GCC and Clang")
  endif()
  target_link_options(modinv_options INTERFACE -static)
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
