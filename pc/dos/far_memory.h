// Inline far-memory accessors for real-mode MS-DOS: reads go through FS, stores through GS,
// so DS = ES = SS stay the program's data segment for the compiled code around them.
//
// FS keeps the segment of the last read: a read of the same segment loads nothing, and the
// test of the remembered segment is shared by the reads that follow it with no store between
// (one test a pixel in the renderer, for its four reads). Stores load GS every time: a load
// costs less than the test. The offset becomes a 32-bit address the compiler forms itself
// (a base register and a displacement), zero-extended, so it never leaves its segment.
//
// Far memory changes only through these accessors and the string moves of platform.cpp: no
// device or interrupt writes a byte the program reads, so a read may be moved or merged like
// any load, but never across a store.
#pragma once

// Stands for all of far memory in the compiler's eyes: reads take it as input, stores as
// output, which keeps them in program order.
inline uint8_t DosFarMemory;

// The segment FS holds (the start-up sets FS to 0).
inline uint16_t DosFsSegment;

// The byte at `offset` as a memory operand. Its type is no type of the program's variables,
// so the operand aliases none of them.
struct DosFarByte {
  float never_accessed;
};
inline const DosFarByte& DosFarOperand(uint16_t offset) {
  return *reinterpret_cast<const DosFarByte*>(static_cast<uintptr_t>(offset));
}

// The load of FS is volatile, which no instruction crosses; the read takes the remembered
// segment as an input, so it also stays behind the test that decides about the load.
inline uint8_t PeekByte(uint16_t segment, uint16_t offset) {
  if (__builtin_expect(segment != DosFsSegment, 0)) {
    asm volatile("movw %0, %%fs" : : "r"(segment));
    DosFsSegment = segment;
  }
  uint32_t value;
  asm("movzbl %%fs:%1, %0" : "=r"(value) : "m"(DosFarOperand(offset)), "m"(DosFarMemory), "X"(DosFsSegment));
  if (value > 0xFF) __builtin_unreachable();
  return static_cast<uint8_t>(value);
}

inline void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
  asm volatile("movw %1, %%gs\n\tmovb %2, %%gs:%3"
               : "+m"(DosFarMemory)
               : "rm"(segment), "q"(value), "m"(DosFarOperand(offset)));
}

// A word store at offset FFFFh would fault on a 386; it is stored as two bytes, the second at
// offset 0, as the offset wraps.
inline void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
  if (offset == 0xFFFF) {
    PokeByte(segment, offset, static_cast<uint8_t>(value));
    PokeByte(segment, 0, static_cast<uint8_t>(value >> 8));
    return;
  }
  asm volatile("movw %1, %%gs\n\tmovw %2, %%gs:%3"
               : "+m"(DosFarMemory)
               : "rm"(segment), "r"(value), "m"(DosFarOperand(offset)));
}
