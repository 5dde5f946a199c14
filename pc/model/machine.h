// The emulated PC as a whole: power-on, running a program, and what it tells its host.
#pragma once

#include <cstdint>

#include "pc/glyph_art.h"
#include "pc/model/clock.h"
#include "pc/model/dos_runtime.h"
#include "pc/model/keyboard.h"
#include "pc/model/machine_presets.h"
#include "pc/model/memory.h"
#include "pc/model/vga.h"
#include "pc/model/video_bios.h"

struct MachineConfig {
  uint32_t conventional_memory_kb = 640;
  uint32_t cycles_per_ms = kDefaultMachine.cycles_per_ms;  // the CPU, as DOSBox's cycles=fixed N
  VideoBus video_bus = kDefaultMachine.bus;
  uint32_t speed_percent = 100;  // of the whole machine: CPU, port delays and bus
  const uint8_t* rom_font_8x16 = nullptr;  // 4096 bytes replacing the built-in ROM font
  const char* command = "";                // shown at the DOS prompt, as typed
  uint64_t time_limit_ns = UINT64_MAX;     // from the program's start; the run stops there if it has not ended
};

// The real computer's side. Every call happens on the thread that runs the program.
class MachineHost {
 public:
  virtual ~MachineHost() = default;
  // At every refresh, with what the display showed. The host may schedule key events
  // (not before frame.time_ns) or end the run with StopMachine().
  virtual void OnRefresh(const Frame& frame) = 0;
  // Every byte the program writes to the console.
  virtual void OnConsoleOutput(uint8_t character) = 0;
  // Every read of keyboard port 60h, with the byte read.
  virtual void OnKeyboardPortRead(uint64_t time_ns, uint8_t value) {
    (void)time_ns;
    (void)value;
  }
};

// The emulated PC's devices and what the run was given, beside its memory and clock (g_core,
// pc/model/far_memory.h). There is one (g_machine), which the platform calls act on; PowerOn
// resets all of it at once.
struct Machine {
  VgaState vga;
  KeyboardState keyboard;
  VideoBiosState video_bios;
  DosState dos;
  MachineHost* host = nullptr;
  uint64_t time_limit_ns = UINT64_MAX;  // from the program's start
};

extern Machine g_machine;

enum class RunEnd { kExited, kTimeLimit, kStopped };

struct RunResult {
  RunEnd end;
  int status;  // the exit code, or the host's status given to StopMachine
  uint64_t time_ns;
};

// The configuration of a named machine (kMachinePresets), with everything else at its default.
MachineConfig MachineConfigFor(const MachinePreset& preset);
// The preset of that name (empty or unknown: the default machine), then a CPU speed replacing
// its own (0 keeps it) and a video bus by name replacing its own (empty or unknown keeps it).
MachineConfig ChooseMachine(const char* preset_name, uint32_t cycles_per_ms, const char* video_bus_name);

// Resets every device, loads the ROM and shows the DOS prompt with `config.command`.
void PowerOn(const MachineConfig& config, MachineHost* host);

// Runs a program from its start to its exit (or the time limit, or StopMachine).
RunResult RunProgram(void (*program_main)());

// Ends the running program from the host side (window closed, signal).
[[noreturn]] void StopMachine(int status);

// The built-in ROM fonts: the adapter's own 8x16 glyphs and the 8x8 glyphs of its 200-line
// graphics modes, in code page 437 order.
extern const GlyphTable kBuiltInRomFont;
extern const GlyphTable8x8 kBuiltInRomFont8x8;

// What a host may ask between the machine's calls to it.
uint64_t MachineTimeNs();       // the emulated time, as far as the machine has settled it
uint64_t NextRefreshTimeNs();   // when the display's next refresh comes
