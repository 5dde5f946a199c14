# The sources of palette/, relative to this folder: one list for the native and web builds
# (palette/CMakeLists.txt) and the DOS build (dos_executables/CMakeLists.txt).
set(PALETTE_SOURCES palette.cpp)
