// Inline far-memory accessors for real-mode MS-DOS: reads go through FS, stores through GS,
// so DS = ES = SS stay the program's data segment for the compiled code around them.
//
// Reads keep the segment in FS from one read to the next: a loop that reads one surface
// loads FS once, and each read is a single instruction. Stores load GS every time; they are
// fewer, and a load is as cheap as a test. Offsets wrap at 16 bits inside their segment.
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

// The byte at `offset` as a memory operand, so that the compiler forms the address itself
// (a base register and a displacement). Its type is no type of the program's variables, so
// the operand aliases none of them.
struct DosFarByte {
  float never_accessed;
};
inline const DosFarByte& DosFarOperand(uint16_t offset) {
  return *reinterpret_cast<const DosFarByte*>(static_cast<uintptr_t>(offset));
}

// The load of FS is volatile, which no instruction crosses; the read takes what FS holds as
// an input, so it also stays behind the test that decides about the load.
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
