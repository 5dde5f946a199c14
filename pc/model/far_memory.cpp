// The platform's far memory outside the inline accessors: stores above conventional memory
// and the bulk string moves (rep stosd / rep movsd).
#include <cstring>

#include "pc/model/cost_table.h"
#include "pc/model/machine_time.h"
#include "pc/model/memory.h"
#include "pc/model/vga.h"
#include "pc/pc.h"

namespace {

bool IsRom(uint32_t address) { return address >= kRomStart && address < kRomEnd; }
bool IsVideo(uint32_t address) { return address >= kVideoMemoryStart && address < kVideoMemoryEnd; }

// A run of `bytes` from linear `address` that stays in conventional memory or in RAM above
// the ROM, so it can move as one block with no per-byte checks.
bool IsPlainRam(uint32_t address, uint32_t bytes) {
  const uint32_t end = address + bytes;
  return end <= kVideoMemoryStart || (address >= kRomEnd && end <= kMemorySize);
}

// A run that lies wholly in video memory. Anything touching the ROM, or crossing between
// kinds of memory, goes byte by byte.
bool IsVideoRange(uint32_t address, uint32_t bytes) {
  return address >= kVideoMemoryStart && address + bytes <= kVideoMemoryEnd;
}

// A rep stosd or rep movsd into video memory moves at the pace of the CPU and the bus, so the
// beam can overtake it: the dwords are stored in runs that end where the beam reaches its
// next line, and each line is built from memory as the run before it left it.
// store(first, dwords) stores that run.
template <typename StoreRun>
void StoreDwordsAtBusPace(uint32_t dwords, StoreRun store) {
  uint32_t done = 0;
  while (done < dwords) {
    Settle();
    VgaBeforeVideoStore(g_machine.vga, g_core.memory, g_core.clock.now_ns);
    uint64_t horizon = VgaNextLineNs(g_machine.vga);
    if (g_core.clock.next_event_ns < horizon) horizon = g_core.clock.next_event_ns;
    uint64_t run = StepsDoneBy(horizon, kCyclesPerStringDword, 4);
    if (run == 0) {
      // The next dword ends after the beam's next line begins: that line shows memory without it.
      VgaCatchUpTo(g_machine.vga, g_core.memory, horizon);
      VgaBeforeVideoStore(g_machine.vga, g_core.memory, g_core.clock.now_ns);
      run = 1;
    }
    if (run > dwords - done) run = dwords - done;
    store(done, static_cast<uint32_t>(run));
    done += static_cast<uint32_t>(run);
    Charge(CallCost{static_cast<uint32_t>(run * kCyclesPerStringDword)});
    Charge(VideoBusBytes{run * 4});
  }
}

}  // namespace

void StoreUpperByte(uint32_t address, uint8_t value, uint32_t cycles) {
  Charge(CallCost{cycles});
  if (IsRom(address)) return;
  if (IsVideo(address)) {
    Settle();
    VgaBeforeVideoStore(g_machine.vga, g_core.memory, g_core.clock.now_ns);
    g_core.memory[address] = value;
    Charge(VideoBusBytes{1});
    return;
  }
  g_core.memory[address] = value;
}

void FillDwords(uint16_t segment, uint16_t offset, uint32_t value, uint16_t count, CallCost cost) {
  Charge(CallCost{cost.cycles});  // the events due in the call run at once
  const uint32_t bytes = static_cast<uint32_t>(count) * 4;
  const uint32_t address = LinearAddress(segment, offset);
  uint8_t pattern[4];
  for (int i = 0; i < 4; ++i) pattern[i] = static_cast<uint8_t>(value >> (8 * i));
  const bool inside_segment = offset + bytes <= 0x10000;
  const auto fill = [&](uint32_t first_dword, uint32_t dwords) {
    uint8_t* target = &g_core.memory[address + first_dword * 4];
    if (pattern[0] == pattern[1] && pattern[0] == pattern[2] && pattern[0] == pattern[3]) {
      std::memset(target, pattern[0], dwords * 4);
    } else {
      for (uint32_t i = 0; i < dwords * 4; ++i) target[i] = pattern[i & 3];
    }
  };
  if (inside_segment && IsPlainRam(address, bytes)) {
    fill(0, count);
    Charge(CallCost{count * kCyclesPerStringDword});
    return;
  }
  if (inside_segment && IsVideoRange(address, bytes)) {
    StoreDwordsAtBusPace(count, fill);
    return;
  }
  // Wraps at the end of the segment or crosses the ROM: byte by byte, as the CPU would.
  for (uint32_t i = 0; i < bytes; ++i) {
    if ((i & 3) == 0) Charge(CallCost{kCyclesPerStringDword});
    PokeByte(segment, static_cast<uint16_t>(offset + i), pattern[i & 3], CallCost{0});
  }
}

void CopyDwords(uint16_t source_segment, uint16_t source_offset, uint16_t destination_segment,
                uint16_t destination_offset, uint16_t count, CallCost cost) {
  Charge(CallCost{cost.cycles});  // the events due in the call run at once
  const uint32_t bytes = static_cast<uint32_t>(count) * 4;
  const uint32_t source = LinearAddress(source_segment, source_offset);
  const uint32_t destination = LinearAddress(destination_segment, destination_offset);
  const bool inside_segments = source_offset + bytes <= 0x10000 && destination_offset + bytes <= 0x10000;
  const bool overlap = source < destination + bytes && destination < source + bytes;
  const auto copy = [&](uint32_t first_dword, uint32_t dwords) {
    std::memcpy(&g_core.memory[destination + first_dword * 4], &g_core.memory[source + first_dword * 4], dwords * 4);
  };
  if (inside_segments && !overlap && IsPlainRam(destination, bytes)) {
    copy(0, count);
    Charge(CallCost{count * kCyclesPerStringDword});
    return;
  }
  if (inside_segments && !overlap && IsVideoRange(destination, bytes)) {
    StoreDwordsAtBusPace(count, copy);
    return;
  }
  // Overlapping, wrapping, or into the ROM: one dword at a time, read before written, as
  // rep movsd moves them.
  for (uint32_t word = 0; word < count; ++word) {
    Charge(CallCost{kCyclesPerStringDword});
    uint8_t moved[4];
    for (uint32_t i = 0; i < 4; ++i) {
      moved[i] = PeekByte(source_segment, static_cast<uint16_t>(source_offset + word * 4 + i), CallCost{0});
    }
    for (uint32_t i = 0; i < 4; ++i) {
      PokeByte(destination_segment, static_cast<uint16_t>(destination_offset + word * 4 + i), moved[i], CallCost{0});
    }
  }
}
