// Inline far-memory accessors for real-mode MS-DOS: reads go through FS, stores through GS,
// so DS = ES = SS stay the program's data segment for the compiled code around them.
//
// The offset is zero-extended into a 32-bit address register (the code is 32-bit addressed),
// so it never leaves the segment. A word store at offset FFFFh would fault on a 386; it is
// stored as two bytes, the second at offset 0, as the offset wraps.
#pragma once

inline uint8_t PeekByte(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0"
               : "=q"(value)
               : "r"(segment), "r"(static_cast<uint32_t>(offset)));
  return value;
}

inline void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
  asm volatile("movw %w0, %%gs\n\tmovb %2, %%gs:(%1)"
               :
               : "r"(segment), "r"(static_cast<uint32_t>(offset)), "q"(value));
}

inline void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
  if (offset == 0xFFFF) {
    PokeByte(segment, offset, static_cast<uint8_t>(value));
    PokeByte(segment, 0, static_cast<uint8_t>(value >> 8));
    return;
  }
  asm volatile("movw %w0, %%gs\n\tmovw %w2, %%gs:(%1)"
               :
               : "r"(segment), "r"(static_cast<uint32_t>(offset)), "r"(value));
}
