// The emulated PC's address space: 1 MiB + 64 KiB, so every segment:offset lies inside it.
//
//   00000-9FFFF  conventional memory (DOS, the program, its heap)
//   A0000-AFFFF  VGA graphics memory (mode 13h shows A000:0000-F9FF)
//   B8000-BFFFF  VGA text memory (mode 03h)
//   C0000-C7FFF  video BIOS ROM (holds the 8x8 and 8x16 ROM fonts); writes are ignored
//   C8000-10FFEF upper memory and the high memory area: plain RAM here
#pragma once

#include <cstdint>

#include "pc/model/far_memory.h"  // kMemorySize, kVideoMemoryStart, LinearAddress

constexpr uint32_t kGraphicsMemoryStart = 0xA0000;
constexpr uint32_t kTextMemoryStart = 0xB8000;
constexpr uint32_t kVideoMemoryEnd = 0xC0000;  // exclusive
constexpr uint32_t kRomStart = 0xC0000;
constexpr uint32_t kRomEnd = 0xC8000;  // exclusive
constexpr uint16_t kVideoBiosSegment = 0xC000;

// Clears the machine's memory (kMemorySize bytes) and loads the video BIOS ROM (signature, the
// 8x8 and the 8x16 font).
void ResetMemory(uint8_t* memory, const uint8_t* rom_font_8x16, const uint8_t* rom_font_8x8);

// Where the video BIOS keeps its fonts (segment C000h): 2048 bytes of 8x8 glyphs, then
// 4096 bytes of 8x16 glyphs.
constexpr uint16_t kRomFont8x8Offset = 0x3200;
constexpr uint16_t kRomFont8x16Offset = 0x3A00;
