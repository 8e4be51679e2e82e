# The browser, as WebAssembly, with the emscripten found on PATH (Debian's
# emscripten package). Only the web page's target (web/) is meant for it.
find_program(MODINV_EMCC emcc REQUIRED)
get_filename_component(modinv_emcc_real "${MODINV_EMCC}" REALPATH)
get_filename_component(modinv_emscripten_root "${modinv_emcc_real}" DIRECTORY)
include("${modinv_emscripten_root}/cmake/Modules/Platform/Emscripten.cmake")

# Small rather than fast: the page is a download, and one inverse takes
# microseconds either way.
set(CMAKE_CXX_FLAGS_MINSIZEREL_INIT "-Oz -DNDEBUG")

# emcc's JavaScript optimizer needs the acorn module, which Debian installs
# where a node that is not Debian's may not look.
set(MODINV_NODE_PATH /usr/share/nodejs CACHE PATH "Where the node modules that emcc needs are")
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${MODINV_NODE_PATH})
