// Inline far-memory accessors of the emulated PC: the hot path of every drawing routine.
// Each call costs the CPU cycles that its routine's DOS code spends on it (`cost`, a constant
// that the routine states, pc/model/cost_table.h). They are always inlined: the sanitizer and
// fuzzing builds would otherwise call them for every byte.
//
// Program code sees this header and pc/pc.h, and none of the devices: what the accessors
// touch, the address space and the clock that the CPU counts its cycles down on, is the
// machine's core (g_core), which stands beside the devices (g_machine, pc/model/machine.h).
#pragma once

#include <cstdint>

#include "pc/model/cost_table.h"

// The address space (pc/model/memory.h: its map): 1 MiB + 64 KiB, so every segment:offset
// lies inside it.
constexpr uint32_t kMemorySize = 0x110000;
constexpr uint32_t kVideoMemoryStart = 0xA0000;

constexpr uint32_t LinearAddress(uint16_t segment, uint16_t offset) {
  return (static_cast<uint32_t>(segment) << 4) + offset;
}

// The clock's state (pc/model/clock.h: what it does with it).
constexpr uint64_t kNsPer100Ms = 100000000;

// The devices that schedule events of their own.
enum class EventSource : uint8_t { kRefresh, kKeyboard, kTimeLimit, kCount };

struct ClockState {
  uint64_t now_ns = 0;
  uint64_t next_event_ns = UINT64_MAX;  // the earliest of event_ns
  uint64_t event_ns[static_cast<int>(EventSource::kCount)] = {UINT64_MAX, UINT64_MAX, UINT64_MAX};
  // The cycles the CPU may still spend before the next device event is due (it is due once
  // this goes below 0), counted down from an allowance: the cycles spent since now_ns and not
  // yet turned into time are cycle_allowance - cycles_left.
  int64_t cycles_left = INT64_MAX;
  int64_t cycle_allowance = INT64_MAX;
  // What the last conversion left of a nanosecond, in units of 1/cycles_per_100ms ns.
  uint64_t cycle_remainder = 0;
  // The machine: its CPU at full speed, its video bus, and the speed in percent of both.
  uint32_t cycles_per_ms = 60000;
  uint32_t full_speed_video_store_ps = 0;
  uint32_t speed_percent = 100;
  // Derived from the machine.
  uint64_t cycles_per_100ms = 6000000;  // cycles_per_ms x speed_percent
  uint64_t video_store_ps = 0;          // bus time of one byte stored to video memory
  uint64_t video_remainder_ps = 0;      // what the last bus charge left of a nanosecond
  uint32_t port_read_cycles = 58;       // DOSBox's IO delays, as cycles of the CPU
  uint32_t port_write_cycles = 43;
};

// The part of the machine that every platform call touches. The clock comes first: the
// renderer's pixel loop stores the countdown at every pixel and reads the program's variables,
// which the linker places after the machine; with the countdown within a page of them the
// loop ran 5 to 13 % slower (the renderer's benchmark). The memory between keeps them 1 MiB apart.
struct MachineCore {
  ClockState clock;
  alignas(64) uint8_t memory[kMemorySize] = {};
};

extern MachineCore g_core;

// Turns the pending cycles into time and runs the device events that fall due on the way
// (pc/model/machine_time.h).
__attribute__((cold)) void Settle();

// The CPU's work: the hot path of every platform call. Events that fall due in it run at
// once, or, for work in conventional memory that soon touches a device, at that access
// (the next Charge that runs them, Settle or NowNs), at their own times.
__attribute__((always_inline)) inline void Charge(CallCost cost) {
  g_core.clock.cycles_left -= static_cast<int64_t>(cost.cycles);
  if (cost.due_events == DueEvents::kAtTheCall && __builtin_expect(g_core.clock.cycles_left < 0, 0)) Settle();
}

// Stores above conventional memory, after `cycles` of the CPU: the display first catches up
// with the beam, then video memory costs bus time; ROM ignores the store.
void StoreUpperByte(uint32_t address, uint8_t value, uint32_t cycles);

__attribute__((always_inline)) inline uint8_t PeekByte(uint16_t segment, uint16_t offset, CallCost cost) {
  Charge(cost);
  return g_core.memory[LinearAddress(segment, offset)];
}

__attribute__((always_inline)) inline void PokeByte(uint16_t segment, uint16_t offset, uint8_t value, CallCost cost) {
  const uint32_t address = LinearAddress(segment, offset);
  if (address < kVideoMemoryStart) {
    Charge(cost);
    g_core.memory[address] = value;
  } else {
    StoreUpperByte(address, value, cost.cycles);
  }
}

__attribute__((always_inline)) inline void PokeWord(uint16_t segment, uint16_t offset, uint16_t value, CallCost cost) {
  PokeByte(segment, offset, static_cast<uint8_t>(value), cost);
  PokeByte(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8), CallCost{0});
}
