# The sources of intro/, relative to this folder: one list for the native and web builds
# (intro/CMakeLists.txt) and the DOS build (dos_executables/CMakeLists.txt).
set(INTRO_SOURCES intro.cpp bump_renderer.cpp scenes.cpp)
