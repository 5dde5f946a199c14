// The address space and its video BIOS ROM.
#include "pc/model/memory.h"

#include <cstring>

#include "pc/model/machine.h"

void ResetMemory(const uint8_t* rom_font_8x16, const uint8_t* rom_font_8x8) {
  std::memset(g_core.memory, 0, sizeof g_core.memory);
  uint8_t* rom = &g_core.memory[kRomStart];
  rom[0] = 0x55;  // option ROM signature and its size in 512-byte blocks
  rom[1] = 0xAA;
  rom[2] = 0x40;
  std::memcpy(&g_core.memory[LinearAddress(kVideoBiosSegment, kRomFont8x8Offset)], rom_font_8x8, 2048);
  std::memcpy(&g_core.memory[LinearAddress(kVideoBiosSegment, kRomFont8x16Offset)], rom_font_8x16, 4096);
}
