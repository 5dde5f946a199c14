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
// SmoothRun almost nothing), so the table is keyed by the routine: the compiler passes the
// calling routine's name (__builtin_FUNCTION) and folds the lookup into a constant.
//
// Derived from the DOS build of commit 043477f, the renderer's figures from that of commit
// 4824982 (cmake --preset dos && cmake --build --preset
// dos; build/dos/bin/intro.elf), whose per-operation counts docs/dos-build-costs.md lists.
// After a change of the DOS build's code:
//  1. scripts/instruction_counts.py build/dos/bin/intro.elf ROUTINE lists a routine's basic
//     blocks; ... ROUTINE FROM-TO ... sums the instructions of address ranges. Attribute each
//     loop's paths to the calls in them, as the comments below do (most loops are inlined
//     into DosProgramEntry).
//  2. build/release/bin/cycle_profile counts what the averages rest on (the pixels in the
//     light's window, the lit ones, the columns, the texts' set bits and pixel rows).
//  3. Check against INTRO.EXE in DOSBox: bench/dosbox_speed.py --cycles N --passes 2 --json at
//     N = 8000, 20000 and 40000 beside build/release/bin/scene_timing --cycles N, and put
//     DOSBox's figures into tests/scenarios/dosbox_timing_test.cpp.
// With this table the intro needs 0.73 M cycles a frame (passes of 18.32-18.39 s at 8000) and a
// composition lasts 25 refreshes (title) and 27 (greetings) at 8000; DOSBox 0.74 measures
// 18.36 s, 25 and 26 refreshes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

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

// When a call runs the device events that fall due during its cycles: before it ends, or at
// the routine's next port access, video memory store or machine call. The second is for loops
// that only touch conventional memory, which no device sees, and that end within a frame: the
// events then run at that access, at their own times, and find what they would have found.
enum class DueEvents : uint8_t { kAtTheCall, kAtNextDeviceAccess };

struct RoutineCost {
  const char* routine;
  PlatformCall call;
  uint32_t cycles;
  DueEvents due_events = DueEvents::kAtTheCall;
};

// A rep stosd or rep movsd: one cycle per dword.
constexpr uint32_t kCyclesPerStringDword = 1;
// DOSBox's IO delays, in cycles at a setting of N cycles a millisecond: N / these.
constexpr uint32_t kPortReadDelayDivisor = 1024;
constexpr uint32_t kPortWriteDelayDivisor = 1365;

// clang-format off
constexpr RoutineCost kRoutineCosts[] = {
  // RenderBumpFrame reads HeightMap four times for each pixel in the light's window, which
  // costs 20 instructions (docs/dos-build-costs.md): 5 a read. A lit pixel's store costs 2
  // more. The pixel loop's events wait for the frame's next device access (at most one
  // frame's work, 0.73 M cycles): checking for them at each of its 131 k reads is most of what
  // the loop costs the host.
  {"Height", PlatformCall::kPeekByte, 5, DueEvents::kAtNextDeviceAccess},
  {"RenderBumpFrame", PlatformCall::kPokeByte, 2, DueEvents::kAtNextDeviceAccess},
  // PutPixel's store in DrawText, whose figures below leave it out.
  {"PutPixel", PlatformCall::kPokeByte, 3},
  // SmoothRun: 54 instructions for four bytes, each four reads and a store: 13.5 a byte,
  // charged as 14 (over the compositions' 122560 bytes 61 k too many, against the noise
  // fills' 40 k too few below).
  {"SmoothRun", PlatformCall::kPeekByte, 3},
  {"SmoothRun", PlatformCall::kPokeByte, 2},
  // The noise fills are inlined at each call: a zero byte costs 14 with RandomBelow (16 in
  // the band fills), another byte 8 (9 in the band fills); charged as HeightMap's.
  {"NoiseFill", PlatformCall::kPeekByte, 8},
  {"NoiseFill", PlatformCall::kPokeByte, 6},
  // DrawText: a clear glyph bit costs 14, a set one 20 + sy (8 + 9 sx) for its sx x sy
  // pixels, each character of a glyph row 23. Over the intro's texts (build/release/bin/
  // cycle_profile, the built-in ROM font: the title's 9344 bit reads find 1971 set bits,
  // 3099 pixel rows and 7651 pixels, in 1168 character rows; the greetings' 14976 find 3079,
  // 5097 and 9133 in 1872) that is 263 k and 394 k; less PutPixel's 3 a pixel it comes to
  // 25.7 a read in the title and 24.5 in the greetings.
  {"DrawText", PlatformCall::kPeekByte, 25},
  // HorizontalLine (its own routine, the word loop unrolled eight times): about 40 for the
  // entry, the clipping tests, the odd byte and the exit; 6 for each further word.
  {"HorizontalLine", PlatformCall::kPokeByte, 40},
  {"HorizontalLine", PlatformCall::kPokeWord, 6},
  // The clear's rep stosd, 10 a call.
  {"ClearSurface", PlatformCall::kFillDwords, 10},
  // FillRun runs once a frame and carries the frame's fixed work: its own 39 and the 6 of its
  // call, RenderBumpFrame's 40 a call and 1 for its call, its columns (40 for each of the 242.7
  // inside the light's window, 13 for each of the 76.3 outside): averages of the first six
  // scene passes (cycle_profile).
  {"FillRun", PlatformCall::kFillDwords, 10786},
  // The copy's rep movsd, 12 a call.
  {"CopySurface", PlatformCall::kCopyDwords, 12},
  // The frame loop and the port 60h read: about 20.
  {"EscapeHeld", PlatformCall::kIn, 20},
  // WaitRetrace: 4 a read of 3DAh.
  {"WaitRetrace", PlatformCall::kIn, 4},
  // The palette loops are inlined into their callers: per entry SavePalette 14 (out, 3 in),
  // RestorePalette 14, SetTitleRamps 13, BlackOutPalette 10 (out, 3 out), and the fade steps
  // 29 to 38 for both. GetColor 14 an entry, SetColor 16.
  {"GetColor", PlatformCall::kOut, 2},
  {"GetColor", PlatformCall::kIn, 4},
  {"SetColor", PlatformCall::kOut, 4},
};
// clang-format on

// Calls from routines the table does not name (tests, tools): the platform operation alone,
// inlined as in the loops above.
constexpr uint32_t kDefaultCycles[static_cast<int>(PlatformCall::kCount)] = {
    3,   // PeekByte: the offset and the read, the segment kept in a register
    3,   // PokeByte: the segment load, the offset and the store
    3,   // PokeWord
    10,  // FillDwords without its rep stosd
    12,  // CopyDwords without its rep movsd
    4,   // In
    4,   // Out
};

// Calls that only one routine makes, or that cost next to nothing against a frame. These are
// still the counts of the build of commit 1fbfc4f (addresses there), whose code for them
// changed little; they run once a run or once a pass.
// Sine and Cosine: 436-443 and 445-452 (6 each); RoundHalfAway 454-4a8 (27 on average); each
// with a quarter of BuildLightPath's loop 4bb-533 (28).
constexpr uint32_t kSineCycles = 13;
constexpr uint32_t kCosineCycles = 13;
constexpr uint32_t kRoundHalfAwayCycles = 34;
// The DOS calls: their routine (HeapAllocate 3ba-3fb: 15, HeapFree 3fd-434: 14, ReadKey
// 22f-295 without waiting: about 26, WriteText 297-2d2 with CheckBreak and DosWrite: 40,
// WriteLineEnd 2d4-2eb with WriteString and DosWrite: 50, ExitProgram 2ee-2ff: 6) and about
// 4 for the interrupt, which DOSBox runs as a callback.
constexpr uint32_t kHeapAllocateCycles = 19;
constexpr uint32_t kHeapFreeCycles = 18;
constexpr uint32_t kReadKeyCycles = 30;
constexpr uint32_t kWriteTextCycles = 44;
constexpr uint32_t kWriteLineEndCycles = 54;
constexpr uint32_t kExitProgramCycles = 10;

// The cost of one call, picked by the calling routine's name. The name comparison and the
// scan of the table are unrolled by templates (no loop, no library strcmp), so that the
// compilers fold them to a constant at each call site, sanitizers and fuzzing coverage on.
struct CallCost {
  uint32_t cycles;
  DueEvents due_events = DueEvents::kAtTheCall;
};

// The lookup is kept out of UBSan's checks: its pointer-overflow checks on the names'
// addresses, which only the linker knows, would not fold and leave hundreds of instructions
// at each call site of the sanitizer and fuzzing builds.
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
CYCLE_COSTS_FOLDED constexpr CallCost Lookup(const char* routine, PlatformCall call, std::index_sequence<I...>) {
  CallCost cost = {kDefaultCycles[static_cast<int>(call)]};
  ((cost = kRoutineCosts[I].call == call && SameName(kRoutineCosts[I].routine, routine)
               ? CallCost{kRoutineCosts[I].cycles, kRoutineCosts[I].due_events}
               : cost),
   ...);
  return cost;
}

}  // namespace cycle_costs

CYCLE_COSTS_FOLDED constexpr CallCost CostOfCall(const char* routine, PlatformCall call) {
  return cycle_costs::Lookup(routine, call, std::make_index_sequence<sizeof kRoutineCosts / sizeof kRoutineCosts[0]>());
}

// What the platform calls take as their cost. Optimised builds fold it into a constant at each
// call site; unoptimised ones look each routine's figure up once and keep it by the address of
// the routine's name.
#if defined(__OPTIMIZE__)
CYCLE_COSTS_FOLDED constexpr CallCost CallCostAt(const char* routine, PlatformCall call) {
  return CostOfCall(routine, call);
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
static_assert(EachRoutineCallOnce(), "one figure per routine and call");
static_assert(CostOfCall("Height", PlatformCall::kPeekByte).cycles == 5, "a routine's own figure");
static_assert(CostOfCall("Height", PlatformCall::kPokeByte).cycles == 3, "other calls of a named routine");
static_assert(CostOfCall("TestBody", PlatformCall::kIn).cycles == 4, "an unnamed routine");
static_assert(CostOfCall("Height", PlatformCall::kPeekByte).due_events == DueEvents::kAtNextDeviceAccess &&
                  CostOfCall("TestBody", PlatformCall::kPeekByte).due_events == DueEvents::kAtTheCall,
              "events wait only where the table says so");
