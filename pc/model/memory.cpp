// The address space, the ROM, and the bulk string moves (rep stosd / rep movsd).
#include <cstring>

#include "pc/model/clock.h"
#include "pc/model/memory.h"
#include "pc/pc.h"

uint8_t g_memory[kMemorySize];

namespace {

bool IsRom(uint32_t address) { return address >= kRomStart && address < kRomEnd; }
bool IsVideo(uint32_t address) { return address >= kVideoMemoryStart && address < kVideoMemoryEnd; }

// A run of `bytes` from linear `address` that stays in conventional memory or in RAM above
// the ROM, so it can move as one block with no per-byte checks.
bool IsPlainRam(uint32_t address, uint32_t bytes) {
  const uint32_t end = address + bytes;
  return end <= kVideoMemoryStart || (address >= kRomEnd && end <= kMemorySize);
}

// A run that may move as one block: all plain RAM, or all video memory (whose stores are
// charged afterwards). Anything touching the ROM, or crossing between kinds, goes byte by byte.
bool IsBlockRange(uint32_t address, uint32_t bytes) {
  return IsPlainRam(address, bytes) || (address >= kVideoMemoryStart && address + bytes <= kVideoMemoryEnd);
}

uint32_t VideoBytesIn(uint32_t address, uint32_t bytes) {
  const uint32_t start = address < kVideoMemoryStart ? kVideoMemoryStart : address;
  const uint32_t end = address + bytes > kVideoMemoryEnd ? kVideoMemoryEnd : address + bytes;
  return end > start ? end - start : 0;
}

}  // namespace

void StoreUpperByte(uint32_t address, uint8_t value) {
  if (IsRom(address)) return;
  g_memory[address] = value;
  if (IsVideo(address)) ChargeVideoStores(1);
}

void ChargeVideoStores(uint32_t bytes) { SpendNs(static_cast<uint64_t>(bytes) * g_clock.video_store_ps / 1000); }

void ResetMemory(const uint8_t* rom_font_8x16, const uint8_t* rom_font_8x8) {
  std::memset(g_memory, 0, sizeof g_memory);
  uint8_t* rom = &g_memory[kRomStart];
  rom[0] = 0x55;  // option ROM signature and its size in 512-byte blocks
  rom[1] = 0xAA;
  rom[2] = 0x40;
  std::memcpy(&g_memory[LinearAddress(kVideoBiosSegment, kRomFont8x8Offset)], rom_font_8x8, 2048);
  std::memcpy(&g_memory[LinearAddress(kVideoBiosSegment, kRomFont8x16Offset)], rom_font_8x16, 4096);
}

void FillDwords(uint16_t segment, uint16_t offset, uint32_t value, uint16_t count) {
  const uint32_t bytes = static_cast<uint32_t>(count) * 4;
  const uint32_t address = LinearAddress(segment, offset);
  uint8_t pattern[4];
  for (int i = 0; i < 4; ++i) pattern[i] = static_cast<uint8_t>(value >> (8 * i));
  const bool inside_segment = offset + bytes <= 0x10000;
  if (inside_segment && IsBlockRange(address, bytes)) {
    uint8_t* target = &g_memory[address];
    if (pattern[0] == pattern[1] && pattern[0] == pattern[2] && pattern[0] == pattern[3]) {
      std::memset(target, pattern[0], bytes);
    } else {
      for (uint32_t i = 0; i < bytes; ++i) target[i] = pattern[i & 3];
    }
    const uint32_t video = VideoBytesIn(address, bytes);
    if (video != 0) ChargeVideoStores(video);
    return;
  }
  // Wraps at the end of the segment or crosses the ROM: byte by byte, as the CPU would.
  for (uint32_t i = 0; i < bytes; ++i) {
    PokeByte(segment, static_cast<uint16_t>(offset + i), pattern[i & 3]);
  }
}

void CopyDwords(uint16_t source_segment, uint16_t source_offset, uint16_t destination_segment,
                uint16_t destination_offset, uint16_t count) {
  const uint32_t bytes = static_cast<uint32_t>(count) * 4;
  const uint32_t source = LinearAddress(source_segment, source_offset);
  const uint32_t destination = LinearAddress(destination_segment, destination_offset);
  const bool inside_segments = source_offset + bytes <= 0x10000 && destination_offset + bytes <= 0x10000;
  const bool overlap = source < destination + bytes && destination < source + bytes;
  if (inside_segments && !overlap && IsBlockRange(destination, bytes)) {
    std::memcpy(&g_memory[destination], &g_memory[source], bytes);
    const uint32_t video = VideoBytesIn(destination, bytes);
    if (video != 0) ChargeVideoStores(video);
    return;
  }
  // Overlapping, wrapping, or into the ROM: one dword at a time, read before written, as
  // rep movsd moves them.
  for (uint32_t word = 0; word < count; ++word) {
    uint8_t moved[4];
    for (uint32_t i = 0; i < 4; ++i) {
      moved[i] = PeekByte(source_segment, static_cast<uint16_t>(source_offset + word * 4 + i));
    }
    for (uint32_t i = 0; i < 4; ++i) {
      PokeByte(destination_segment, static_cast<uint16_t>(destination_offset + word * 4 + i), moved[i]);
    }
  }
}
