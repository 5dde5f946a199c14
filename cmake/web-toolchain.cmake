# The web build: emscripten's own CMake platform file, from the emscripten that runs as emcc
# (Debian's package, or an emsdk when EMSCRIPTEN names its folder).
if(DEFINED ENV{EMSCRIPTEN})
  set(VKR_EMSCRIPTEN_ROOT "$ENV{EMSCRIPTEN}")
else()
  find_program(VKR_EMCC emcc REQUIRED)
  get_filename_component(VKR_EMCC_REAL "${VKR_EMCC}" REALPATH)
  get_filename_component(VKR_EMSCRIPTEN_ROOT "${VKR_EMCC_REAL}" DIRECTORY)
endif()
set(VKR_EMSCRIPTEN_PLATFORM "${VKR_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake")
if(NOT EXISTS "${VKR_EMSCRIPTEN_PLATFORM}")
  message(FATAL_ERROR "no emscripten CMake platform file at ${VKR_EMSCRIPTEN_PLATFORM}; install emscripten or set EMSCRIPTEN")
endif()
include("${VKR_EMSCRIPTEN_PLATFORM}")

# Debian's emscripten runs its JavaScript tools on node, which finds their modules (acorn) in
# Debian's folder only when told; the link step of every page needs them.
if(EXISTS /usr/share/nodejs/acorn)
  set(ENV{NODE_PATH} /usr/share/nodejs)
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
endif()
