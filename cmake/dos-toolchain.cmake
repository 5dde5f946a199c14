# Real-mode MS-DOS on a 386: g++ in 16-bit mode (32-bit operations through prefixes),
# nasm for the start-up, ld (driven by g++, for link-time optimisation) with our linker
# script writing the MZ header.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)

find_program(VKR_DOS_CXX NAMES g++ REQUIRED)
find_program(VKR_DOS_NASM NAMES nasm REQUIRED)
find_program(VKR_DOS_LD NAMES ld.bfd REQUIRED)
find_program(VKR_DOS_OBJCOPY NAMES objcopy REQUIRED)

set(CMAKE_CXX_COMPILER ${VKR_DOS_CXX})
set(CMAKE_ASM_NASM_COMPILER ${VKR_DOS_NASM})
set(CMAKE_ASM_NASM_OBJECT_FORMAT elf32)
set(CMAKE_OBJCOPY ${VKR_DOS_OBJCOPY})

# No host libraries, no start files; the compiler checks only compile.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# Offset 0 of the data segment holds program data and offset 0 of far memory is a byte like
# any other, so no address is taken to be null.
set(CMAKE_CXX_FLAGS_INIT
    "-m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -nostdlib -fno-pie -fno-pic \
-fno-stack-protector -fcf-protection=none -fno-asynchronous-unwind-tables -fno-unwind-tables \
-fno-threadsafe-statics -fno-use-cxa-atexit -ffunction-sections -fdata-sections \
-fno-delete-null-pointer-checks")
# DOSBox's normal core spends one cycle on each instruction (prefixes are free), so the build
# optimises for instructions executed: -O2, inlining across files (-flto), and the
# instruction choices of -mtune=generic (-mtune=i386 costs about 7 % more instructions a
# frame; -march=i386 still limits the code to the 386's instructions).
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG -flto -frename-registers -mtune=generic" CACHE STRING
    "Optimisation of the DOS build" FORCE)
set(CMAKE_CXX_LINK_EXECUTABLE
    "<CMAKE_CXX_COMPILER> <FLAGS> <CMAKE_CXX_LINK_FLAGS> -fuse-ld=bfd -nostdlib -nostartfiles -no-pie -Wl,--build-id=none \
<LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
