// What each platform call costs the emulated CPU, in cycles: the instructions that the DOS
// build's code executes for it, in the routine that makes the call.
//
// DOSBox's normal core, which the DOS build is checked in, charges one cycle per instruction
// (prefixes included) and one per repetition of a rep string instruction (the instruction
// itself is then free); a port access adds CPU_CycleMax/1024 cycles for a read and
// CPU_CycleMax/1365 for a write (about 1 us and 0.75 us). So a routine's cycles are its
// instruction counts along the paths it takes, and the work between two platform calls is
// charged to the call it leads to. The same call costs different amounts in different
// routines (a HeightMap read in RenderBumpFrame carries the pixel's arithmetic, one in
// SmoothRun almost nothing), so the table is keyed by the program routine that makes the
// call: in program code (draw/, palette/, intro/, fontdemo/, built with PC_PROGRAM_CODE) the
// compiler passes the calling routine's name (__builtin_FUNCTION) and folds the lookup into a
// constant. Every other caller (tests, tools) pays the platform operation alone.
//
// The table lists every program routine that makes platform calls, with the file that
// defines it; the model's cost table test checks that list against the program sources, so a
// new, renamed or inlined routine fails it. How the figures are counted, from which build,
// and how they are checked against DOSBox: cycle_table/README.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "pc/model/due_events.h"

enum class PlatformCall : uint8_t {
  kPeekByte,
  kPokeByte,
  kPokeWord,
  kFillDwords,  // per call; each dword adds kCyclesPerStringDword
  kCopyDwords,  // per call; each dword adds kCyclesPerStringDword
  kIn,          // plus the port read delay
  kOut,         // plus the port write delay
  kCount
};

// A row that lists a routine's call without a figure of its own: it pays kDefaultCycles.
constexpr uint32_t kTakesDefault = UINT32_MAX;

struct RoutineCost {
  const char* file;     // the program file that defines the routine
  const char* routine;  // its name, the key
  PlatformCall call;
  uint32_t cycles;  // or kTakesDefault
};

// A rep stosd or rep movsd: one cycle per dword.
constexpr uint32_t kCyclesPerStringDword = 1;
// DOSBox's IO delays, in cycles at a setting of N cycles a millisecond: N / these.
constexpr uint32_t kPortReadDelayDivisor = 1024;
constexpr uint32_t kPortWriteDelayDivisor = 1365;

// RenderBumpFrame's own work outside its pixels, once a frame: 40 for the routine and 1 for
// its call, 40 for each of the 242.7 columns inside the light's window and 13 for each of the
// 76.3 outside (averages of the first six scene passes, cycle_profile). RenderBumpFrame makes
// no platform call for a column (one outside the window makes none at all), so this is
// charged to the next call of the frame loop that comes once a frame: FillRun's FillDwords.
constexpr uint32_t kRenderBumpFrameFixedCycles = 40 + 1 + (2427 * 40 + 763 * 13 + 5) / 10;
// FillRun's own 39 and the 6 of its call.
constexpr uint32_t kFillRunCycles = 39 + 6;

// clang-format off
constexpr RoutineCost kRoutineCosts[] = {
  // RenderBumpFrame reads HeightMap four times for each pixel in the light's window (through
  // Height), which costs 20 instructions (cycle_table/dos-build-costs.md): 5 a read. A lit pixel's
  // store costs 2 more.
  {"intro/bump_renderer.cpp", "Height", PlatformCall::kPeekByte, 5},
  {"intro/bump_renderer.cpp", "RenderBumpFrame", PlatformCall::kPokeByte, 2},
  // PutPixel's store in DrawText, whose figures below leave it out.
  {"draw/primitives.cpp", "PutPixel", PlatformCall::kPokeByte, 3},
  // SmoothRun: 54 instructions for four bytes, each four reads and a store: 13.5 a byte,
  // charged as 14 (over the compositions' 122560 bytes 61 k too many, against the noise
  // fills' 40 k too few below).
  {"draw/primitives.cpp", "SmoothRun", PlatformCall::kPeekByte, 3},
  {"draw/primitives.cpp", "SmoothRun", PlatformCall::kPokeByte, 2},
  // The noise fills are inlined at each call: a zero byte costs 14 with RandomBelow (16 in
  // the band fills), another byte 8 (9 in the band fills); charged as HeightMap's.
  {"intro/scenes.cpp", "NoiseFill", PlatformCall::kPeekByte, 8},
  {"intro/scenes.cpp", "NoiseFill", PlatformCall::kPokeByte, 6},
  // DrawText: a clear glyph bit costs 14, a set one 20 + sy (8 + 9 sx) for its sx x sy
  // pixels, each character of a glyph row 23. Over the intro's texts (build/release/bin/
  // cycle_profile, the built-in ROM font: the title's 9344 bit reads find 1971 set bits,
  // 3099 pixel rows and 7651 pixels, in 1168 character rows; the greetings' 14976 find 3079,
  // 5097 and 9133 in 1872) that is 263 k and 394 k; less PutPixel's 3 a pixel it comes to
  // 25.7 a read in the title and 24.5 in the greetings.
  {"draw/text.cpp", "DrawText", PlatformCall::kPeekByte, 25},
  // HorizontalLine (its own routine, the word loop unrolled eight times): about 40 for the
  // entry, the clipping tests, the odd byte and the exit; 6 for each further word.
  {"draw/primitives.cpp", "HorizontalLine", PlatformCall::kPokeByte, 40},
  {"draw/primitives.cpp", "HorizontalLine", PlatformCall::kPokeWord, 6},
  // The clear's rep stosd, 10 a call.
  {"draw/primitives.cpp", "ClearSurface", PlatformCall::kFillDwords, 10},
  // FillRun's call carries RenderBumpFrame's frame and column work (above): 10786.
  {"intro/bump_renderer.cpp", "FillRun", PlatformCall::kFillDwords, kFillRunCycles + kRenderBumpFrameFixedCycles},
  // The copy's rep movsd, 12 a call.
  {"draw/primitives.cpp", "CopySurface", PlatformCall::kCopyDwords, 12},
  // The frame loop and the port 60h read: about 20.
  {"intro/intro.cpp", "EscapeHeld", PlatformCall::kIn, 20},
  // WaitRetrace: 4 a read of 3DAh.
  {"palette/palette.cpp", "WaitRetrace", PlatformCall::kIn, 4},
  // The palette loops are inlined into their callers: per entry SavePalette 14 (out, 3 in),
  // RestorePalette 14, SetTitleRamps 13, BlackOutPalette 10 (out, 3 out), and the fade steps
  // 29 to 38 for both. GetColor 14 an entry, SetColor 16.
  {"palette/palette.cpp", "GetColor", PlatformCall::kOut, 2},
  {"palette/palette.cpp", "GetColor", PlatformCall::kIn, 4},
  {"palette/palette.cpp", "SetColor", PlatformCall::kOut, 4},
};
// clang-format on

// Calls from outside program code (tests, tools) and rows marked kTakesDefault: the platform
// operation alone, inlined as in the loops above.
constexpr uint32_t kDefaultCycles[static_cast<int>(PlatformCall::kCount)] = {
    3,   // PeekByte: the offset and the read, the segment kept in a register
    3,   // PokeByte: the segment load, the offset and the store
    3,   // PokeWord
    10,  // FillDwords without its rep stosd
    12,  // CopyDwords without its rep movsd
    4,   // In
    4,   // Out
};

// Calls that only one routine makes, or that cost next to nothing against a frame; they run
// once a run or once a pass (cycle_table/README.md: where they were counted).
// Sine and Cosine: 6 each; RoundHalfAway 27 on average; each with a quarter of
// BuildLightPath's loop (28).
constexpr uint32_t kSineCycles = 13;
constexpr uint32_t kCosineCycles = 13;
constexpr uint32_t kRoundHalfAwayCycles = 34;
// The DOS calls: their routine (HeapAllocate 15, HeapFree 14, ReadKey without waiting about
// 26, WriteText with CheckBreak and DosWrite 40, WriteLineEnd with WriteString and DosWrite
// 50, ExitProgram 6) and about 4 for the interrupt, which DOSBox runs as a callback.
constexpr uint32_t kHeapAllocateCycles = 19;
constexpr uint32_t kHeapFreeCycles = 18;
constexpr uint32_t kReadKeyCycles = 30;
constexpr uint32_t kWriteTextCycles = 44;
constexpr uint32_t kWriteLineEndCycles = 54;
constexpr uint32_t kExitProgramCycles = 10;

// The cost of one call, and when the events falling due in its cycles run.
struct CallCost {
  uint32_t cycles;
  DueEvents due_events = DueEvents::kAtTheCall;
};

// The platform operation alone: what tests and tools pay.
constexpr CallCost DefaultCallCost(PlatformCall call) { return {kDefaultCycles[static_cast<int>(call)]}; }

// The lookup by name is unrolled by templates (no loop, no library strcmp), so that the
// compilers fold it to a constant at each call site, sanitizers and fuzzing coverage on. It
// is kept out of UBSan's checks: its pointer-overflow checks on the names' addresses, which
// only the linker knows, would not fold and leave hundreds of instructions at each call site
// of the sanitizer and fuzzing builds.
#define CYCLE_COSTS_FOLDED __attribute__((always_inline, no_sanitize("undefined")))

namespace cycle_costs {

constexpr size_t kLongestName = 48;  // routine names are told apart by their first 48 characters

template <size_t... I>
CYCLE_COSTS_FOLDED constexpr bool SameName(const char* a, const char* b, std::index_sequence<I...>) {
  bool same = true, ended = false;
  ((same = same && (ended || a[I] == b[I]), ended = ended || a[I] == 0), ...);
  return same;
}

CYCLE_COSTS_FOLDED constexpr bool SameName(const char* a, const char* b) {
  return SameName(a, b, std::make_index_sequence<kLongestName>());
}

template <size_t... I>
CYCLE_COSTS_FOLDED constexpr uint32_t Cycles(const char* routine, PlatformCall call, std::index_sequence<I...>) {
  uint32_t cycles = kDefaultCycles[static_cast<int>(call)];
  ((cycles = kRoutineCosts[I].call == call && kRoutineCosts[I].cycles != kTakesDefault &&
                     SameName(kRoutineCosts[I].routine, routine)
                 ? kRoutineCosts[I].cycles
                 : cycles),
   ...);
  return cycles;
}

template <size_t... I>
CYCLE_COSTS_FOLDED constexpr DueEvents WhenDue(const char* routine, std::index_sequence<I...>) {
  bool leaves = false;
  ((leaves = leaves || SameName(kRoutinesLeavingDueEvents[I], routine)), ...);
  return leaves ? DueEvents::kAtNextDeviceAccess : DueEvents::kAtTheCall;
}

}  // namespace cycle_costs

// A program routine's call: its figure from the table and its routine's due-event policy.
CYCLE_COSTS_FOLDED constexpr CallCost RoutineCallCost(const char* routine, PlatformCall call) {
  return {cycle_costs::Cycles(routine, call, std::make_index_sequence<sizeof kRoutineCosts / sizeof kRoutineCosts[0]>()),
          cycle_costs::WhenDue(routine, std::make_index_sequence<sizeof kRoutinesLeavingDueEvents /
                                                                 sizeof kRoutinesLeavingDueEvents[0]>())};
}

// What the platform calls of program code take as their cost. Optimised builds fold it into a
// constant at each call site; unoptimised ones look each routine's figure up once and keep it
// by the address of the routine's name.
#if defined(__OPTIMIZE__)
CYCLE_COSTS_FOLDED constexpr CallCost CallCostAt(const char* routine, PlatformCall call) {
  return RoutineCallCost(routine, call);
}
#else
CallCost CallCostAt(const char* routine, PlatformCall call);
#endif

constexpr bool EachRoutineCallOnce() {
  for (const RoutineCost& a : kRoutineCosts) {
    int seen = 0;
    for (const RoutineCost& b : kRoutineCosts) seen += a.call == b.call && cycle_costs::SameName(a.routine, b.routine);
    if (seen != 1) return false;
  }
  return true;
}
static_assert(EachRoutineCallOnce(), "one row per routine and call");
