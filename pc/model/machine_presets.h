// The machines the emulated PC can be: a CPU speed and a video bus, by name.
//
// CPU speeds are DOSBox cycles (instructions a millisecond, its cycles=fixed N), which the
// cost table (pc/model/cost_table.h) is counted in. DOSBox's documentation puts a 386SX-20 at
// about 3000, a 486DX2-66 at 25000 to 27000 and a Pentium 90 at about 60000: about the clock
// in kHz divided by the clocks an instruction takes (a 386 about 5, a 486 2.5, a Pentium 1.5).
#pragma once

#include <cstdint>

enum class VideoBus : uint8_t { kIsa, kPci, kNone };

struct VideoBusInfo {
  VideoBus bus;
  const char* name;
  uint32_t store_ps;  // bus time of one byte stored to video memory
  const char* about;
};

constexpr VideoBusInfo kVideoBuses[] = {
    {VideoBus::kIsa, "isa", 222000, "a 16-bit ISA VGA: 222 ns a byte, so a 64000-byte copy takes one refresh"},
    {VideoBus::kPci, "pci", 15000,
     "a PCI VGA taking a posted 32-bit write every two 33 MHz bus clocks: 15 ns a byte"},
    {VideoBus::kNone, "none", 0, "no bus time, as DOSBox charges none"},
};

struct MachinePreset {
  const char* name;
  uint32_t cycles_per_ms;
  VideoBus bus;
  const char* about;
};

constexpr MachinePreset kMachinePresets[] = {
    {"386dx40", 8000, VideoBus::kIsa,
     "386DX-40 with an ISA VGA: twice the clock of DOSBox's 386SX-20 (3000) and a 32-bit bus, "
     "40 MHz at about 5 clocks an instruction"},
    {"486dx2-66", 26800, VideoBus::kIsa, "486DX2-66 with an ISA VGA: DOSBox's 25000-27000"},
    {"pentium90", 60000, VideoBus::kPci, "Pentium 90 with a PCI VGA: DOSBox's 60000"},
    {"pentium133", 88700, VideoBus::kPci,
     "Pentium 133 with a PCI VGA: DOSBox's Pentium 90 figure scaled by the clock"},
    {"fast", 300000, VideoBus::kPci,
     "a late-1990s machine (Pentium II 300 at about one instruction a clock) with a PCI VGA"},
};

// A Pentium of 1994, the slowest preset on which the intro holds the display rate: the DOS
// build's 0.73 M cycles a frame take 12.2 ms at 60000, plus 1.0 ms for the copy on the PCI
// bus, inside a 14.27 ms refresh (scene_timing --machine pentium90: 201 frames in 2.63 s, 76 a
// second), where a 486DX2-66 with an ISA VGA needs 41.5 ms (24 frames a second).
inline constexpr const MachinePreset& kDefaultMachine = kMachinePresets[2];

// The preset or bus of that name, or nullptr.
const MachinePreset* FindMachinePreset(const char* name);
const VideoBusInfo* FindVideoBus(const char* name);
const VideoBusInfo& VideoBusOf(VideoBus bus);
