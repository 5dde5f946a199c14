# The sources of draw/, relative to this folder: one list for the native and web builds
# (draw/CMakeLists.txt) and the DOS build (dos_executables/CMakeLists.txt).
set(DRAW_SOURCES primitives.cpp text.cpp)
