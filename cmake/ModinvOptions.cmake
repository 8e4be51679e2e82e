# modinv::options carries the language level, warnings and sanitizers that every
# target of this project is built with. Each target links it privately, so
# nothing here leaks into a project that uses ours.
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

if(MODINV_SANITIZERS)
  if(MSVC)
    message(FATAL_ERROR "MODINV_SANITIZERS is for GCC and Clang")
  endif()
  list(JOIN MODINV_SANITIZERS "," modinv_sanitizer_list)
  target_compile_options(modinv_options INTERFACE -fsanitize=${modinv_sanitizer_list}
                         -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(modinv_options INTERFACE -fsanitize=${modinv_sanitizer_list})
endif()

# A fuzzing build instruments everything for libFuzzer, with the sanitizers
# that turn silent faults into findings.
if(MODINV_BUILD_FUZZER)
  target_compile_options(modinv_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                         -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(modinv_options INTERFACE -fsanitize=address,undefined)
endif()
