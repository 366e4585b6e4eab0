# Builds for the browser with Debian's emscripten (emscripten package), whose
# platform file this includes: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten-wasm.cmake
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# The smallest module: no exceptions or RTTI, and -Oz in place of
# MinSizeRel's -Os (the link, which optimises the module again, gets it too).
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions -fno-rtti")
set(CMAKE_CXX_FLAGS_MINSIZEREL "-Oz" CACHE STRING "Flags of a MinSizeRel build for the browser")
