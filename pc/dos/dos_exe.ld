/* An MS-DOS .EXE with one code segment and one data + stack segment, and no relocations.
 *
 *   file:    MZ header (32 bytes) | code | data (paragraph aligned)
 *   memory:  CS = load segment, offsets from 0;
 *            DS = ES = SS = load segment + code paragraphs: data, .bss, then the stack.
 *
 * The loader relocates CS and SS by itself, so the header needs no relocation entries.
 * Both segments are linked at offset 0: their addresses overlap by design.
 */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

STACK_BYTES = 8192;

SECTIONS
{
  .mz_header 0 : AT(0)
  {
    SHORT(0x5A4D)                                   /* "MZ" */
    SHORT(__file_bytes % 512)                       /* bytes in the last page */
    SHORT((__file_bytes + 511) / 512)               /* pages */
    SHORT(0)                                        /* relocation entries */
    SHORT(2)                                        /* header paragraphs */
    SHORT(__extra_paragraphs)                       /* minimum memory beyond the image */
    SHORT(0xFFFF)                                   /* maximum: the start-up gives back the rest */
    SHORT(__code_paragraphs)                        /* SS, relative to the load segment */
    SHORT(__stack_top)                              /* SP */
    SHORT(0)                                        /* checksum */
    SHORT(_start)                                   /* IP */
    SHORT(0)                                        /* CS, relative to the load segment */
    SHORT(0x1C)                                     /* relocation table offset */
    SHORT(0)                                        /* overlay */
    LONG(0)                                         /* up to 32 bytes */
  }

  .text 0 : AT(32)
  {
    *(.text.entry)
    *(.text .text.*)
  }
  __code_bytes = SIZEOF(.text);
  __code_paragraphs = (__code_bytes + 15) / 16;

  .data 0 : AT(32 + __code_paragraphs * 16)
  {
    *(.rodata .rodata.*)
    *(.data .data.*)
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array))
    __init_array_end = .;
  }
  __data_bytes = SIZEOF(.data);

  .bss __data_bytes (NOLOAD) : AT(32 + __code_paragraphs * 16 + __data_bytes)
  {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    __bss_end = .;
  }

  __stack_top = ALIGN(__bss_end, 16) + STACK_BYTES;
  __memory_paragraphs = __stack_top / 16;
  __file_bytes = 32 + __code_paragraphs * 16 + __data_bytes;
  __extra_paragraphs = __memory_paragraphs - (__data_bytes + 15) / 16;

  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.gnu*) *(.debug*) *(.fini_array*) *(.ctors) *(.dtors) }
}

ASSERT(__code_bytes <= 0x10000, "the code does not fit its 64 KiB segment")
ASSERT(__stack_top <= 0xFFF0, "data, .bss and stack do not fit their 64 KiB segment")
