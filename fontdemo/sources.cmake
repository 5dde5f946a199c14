# The sources of fontdemo/, relative to this folder: one list for the native and web builds
# (fontdemo/CMakeLists.txt) and the DOS build (dos_executables/CMakeLists.txt).
set(FONTDEMO_SOURCES fontdemo.cpp demo_font.cpp)
