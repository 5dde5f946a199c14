# Prints the size of a built .EXE (the linker script already refuses segments over 64 KiB).
file(SIZE ${FILE} bytes)
get_filename_component(name ${FILE} NAME)
message(STATUS "${name}: ${bytes} bytes")
