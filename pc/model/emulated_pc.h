// The emulated PC as its hosts and tools see it: the machines it can be, the frame it shows at
// every refresh, the keys it takes, the host's hooks, and power-on, the run, its speed and
// time. Nothing here is a device: those are pc/model/machine.h's, inside the model.
#pragma once

#include <cstdint>

#include "pc/glyph_art.h"

// ---- Machines: a CPU speed and a video bus, by name.
//
// CPU speeds are DOSBox cycles (instructions a millisecond, its cycles=fixed N), which the
// table in pc/model/cost_table.h is counted in. DOSBox's documentation puts a 386SX-20 at
// about 3000, a 486DX2-66 at 25000 to 27000 and a Pentium 90 at about 60000: about the clock
// in kHz divided by the clocks an instruction takes (a 386 about 5, a 486 2.5, a Pentium 1.5).

enum class VideoBus : uint8_t { kIsa, kPci, kNone };

struct VideoBusInfo {
  VideoBus bus;
  const char* name;
  uint32_t store_ps;  // bus time of one byte stored to video memory
  const char* about;
};

constexpr VideoBusInfo kVideoBuses[] = {
    {VideoBus::kIsa, "isa", 222000, "a 16-bit ISA VGA: 222 ns a byte, so a 64000-byte copy takes one refresh"},
    {VideoBus::kPci, "pci", 15000, "a PCI VGA taking a posted 32-bit write every two 33 MHz bus clocks: 15 ns a byte"},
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
    {"pentium133", 88700, VideoBus::kPci, "Pentium 133 with a PCI VGA: DOSBox's Pentium 90 figure scaled by the clock"},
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

// ---- The frame.

struct DacEntry {
  uint8_t red, green, blue;
};

constexpr int kFrameMaxWidth = 720;
constexpr int kFrameMaxHeight = 400;

// What the display showed at one refresh: pixels as DAC indexes, and the DAC.
struct Frame {
  uint64_t number = 0;  // refreshes since power-on, from 0
  uint64_t time_ns = 0;
  uint8_t mode = 0x03;
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t pixels[kFrameMaxWidth * kFrameMaxHeight] = {};
  uint8_t dac[768] = {};  // 6-bit red, green, blue of the 256 entries
};

// ---- Keys.

// Laid out by hand: the keys by keyboard row.

// clang-format off
enum class Key : uint8_t {
  kNone,
  // Main block.
  kEscape, k1, k2, k3, k4, k5, k6, k7, k8, k9, k0, kMinus, kEquals, kBackspace,
  kTab, kQ, kW, kE, kR, kT, kY, kU, kI, kO, kP, kLeftBracket, kRightBracket, kEnter,
  kLeftCtrl, kA, kS, kD, kF, kG, kH, kJ, kK, kL, kSemicolon, kApostrophe, kGrave,
  kLeftShift, kBackslash, kZ, kX, kC, kV, kB, kN, kM, kComma, kPeriod, kSlash, kRightShift,
  kLeftAlt, kSpace, kCapsLock,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kNumLock, kScrollLock,
  // Keypad.
  kKeypad7, kKeypad8, kKeypad9, kKeypadMinus, kKeypad4, kKeypad5, kKeypad6, kKeypadPlus,
  kKeypad1, kKeypad2, kKeypad3, kKeypad0, kKeypadPeriod, kKeypadMultiply, kKeypadDivide,
  kKeypadEnter,
  // Extended (E0) keys.
  kRightCtrl, kRightAlt, kInsert, kDelete, kHome, kEnd, kPageUp, kPageDown,
  kUp, kDown, kLeft, kRight, kPrintScreen, kLeftGui, kRightGui, kMenu,
  // Keys with their own byte sequences.
  kPause,      // E1 1D 45 E1 9D C5 on press, nothing on release
  kCtrlBreak,  // E0 46 E0 C6 (Ctrl+Pause) on press, nothing on release
  kCount
};
// clang-format on

// The key named in a key script ("esc", "a", "f1", "ctrl-break", ...), or kNone.
Key KeyFromName(const char* name);
const char* KeyName(Key key);

struct KeyEvent {
  uint64_t time_ns;
  Key key;
  bool pressed;
};

constexpr int kMaxPendingKeyEvents = 4096;

// Queues a press or release at an emulated time not before now and schedules it; false when
// the queue is full.
bool ScheduleKeyEvent(const KeyEvent& event);

// ---- The machine and its host.

struct MachineConfig {
  uint32_t conventional_memory_kb = 640;
  uint32_t cycles_per_ms = kDefaultMachine.cycles_per_ms;  // the CPU, as DOSBox's cycles=fixed N
  VideoBus video_bus = kDefaultMachine.bus;
  uint32_t speed_percent = 100;            // of the whole machine: CPU, port delays and bus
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
uint64_t ExactMachineTimeNs();  // the exact time, the pending cycles settled first
uint64_t NextRefreshTimeNs();   // when the display's next refresh comes

// The whole machine's speed in percent from now on (CPU, port delays and bus); costs shrink
// as the speed grows.
void SetMachineSpeedPercent(uint32_t percent);
