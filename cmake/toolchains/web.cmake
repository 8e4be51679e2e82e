# The browser, as WebAssembly, with the emscripten found on PATH (Debian's
# emscripten package). Only the web page's target (web/) is meant for it.
find_program(MODINV_EMCC emcc REQUIRED)
get_filename_component(modinv_emcc_real "${MODINV_EMCC}" REALPATH)
get_filename_component(modinv_emscripten_root "${modinv_emcc_real}" DIRECTORY)
include("${modinv_emscripten_root}/cmake/Modules/Platform/Emscripten.cmake")

# Small rather than fast: the page is a download, and one inverse takes
# microseconds either way. The cache entry itself, since CMake's compiler
# rules append their own -Os to the initial flags, and the last -O wins.
set(CMAKE_CXX_FLAGS_MINSIZEREL "-Oz -DNDEBUG" CACHE STRING "Flags of a MinSizeRel build")
# Nothing in the program throws, catches or asks an object's type, and an
# allocation that fails aborts the page's module either way; without these,
# the module carries the C++ library's matching of thrown types (22,316 bytes
# where it was 26,104, 2027-01-02).
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions -fno-rtti")

# emcc runs its JavaScript compiler with node, which needs the acorn module
# that Debian installs where a node that is not Debian's may not look. The
# closure compiler, which bundles and minifies the page's script, is the one
# that web/package-lock.json pins (npm ci --prefix web).
set(MODINV_NODE_PATH /usr/share/nodejs CACHE PATH "Where the node modules that emcc needs are")
get_filename_component(modinv_web_tools "${CMAKE_CURRENT_LIST_DIR}/../../web/node_modules/.bin" ABSOLUTE)
set(MODINV_CLOSURE_COMPILER "${modinv_web_tools}/google-closure-compiler"
    CACHE FILEPATH "The closure compiler that bundles the page's script")
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${MODINV_NODE_PATH})
