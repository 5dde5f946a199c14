// Inline far-memory accessors of the emulated PC: the hot path of every drawing routine.
#pragma once

#include "pc/model/memory.h"

inline uint8_t PeekByte(uint16_t segment, uint16_t offset) {
  return g_memory[LinearAddress(segment, offset)];
}

inline void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
  const uint32_t address = LinearAddress(segment, offset);
  if (address < kVideoMemoryStart) {
    g_memory[address] = value;
  } else {
    StoreUpperByte(address, value);
  }
}

inline void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
  PokeByte(segment, offset, static_cast<uint8_t>(value));
  PokeByte(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}
