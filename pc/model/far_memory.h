// Inline far-memory accessors of the emulated PC: the hot path of every drawing routine.
// Each call costs the CPU cycles that its routine's DOS code spends on it (`cost`, a constant
// that the routine states, pc/model/cost_table.h). They are always inlined: the sanitizer and
// fuzzing builds would otherwise call them for every byte.
#pragma once

#include "pc/model/machine_time.h"
#include "pc/model/memory.h"

// Stores above conventional memory, after `cycles` of the CPU: the display first catches up
// with the beam, then video memory costs bus time; ROM ignores the store.
void StoreUpperByte(uint32_t address, uint8_t value, uint32_t cycles);

__attribute__((always_inline)) inline uint8_t PeekByte(uint16_t segment, uint16_t offset, CallCost cost) {
  Charge(cost);
  return g_machine.memory[LinearAddress(segment, offset)];
}

__attribute__((always_inline)) inline void PokeByte(uint16_t segment, uint16_t offset, uint8_t value, CallCost cost) {
  const uint32_t address = LinearAddress(segment, offset);
  if (address < kVideoMemoryStart) {
    Charge(cost);
    g_machine.memory[address] = value;
  } else {
    StoreUpperByte(address, value, cost.cycles);
  }
}

__attribute__((always_inline)) inline void PokeWord(uint16_t segment, uint16_t offset, uint16_t value, CallCost cost) {
  PokeByte(segment, offset, static_cast<uint8_t>(value), cost);
  PokeByte(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8), CallCost{0});
}
