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
// Derived from the DOS build of commit 1fbfc4f (cmake --preset dos && cmake --build --preset
// dos; addresses are in build/dos/bin/intro.elf). After a change of the DOS build's code:
//  1. scripts/instruction_counts.py build/dos/bin/intro.elf ROUTINE lists a routine's basic
//     blocks; ... ROUTINE FROM-TO ... sums the instructions of address ranges. Attribute each
//     routine's paths to the calls in them, as the comments below do.
//  2. build/release/bin/cycle_profile counts what the averages rest on (the pixels in the
//     light's window, the branches taken, the columns and rows skipped, the texts' set bits).
//  3. Check against INTRO.EXE in DOSBox: ../shared/tools/dosbox-speed/measure.py at
//     cycles=fixed 8000, 20000 and 40000 beside build/release/bin/scene_timing --cycles N, and
//     put DOSBox's figures into tests/scenarios/dosbox_timing_test.cpp.
// With this table the intro needs 2.30 M cycles a frame and 5.4 M a composition; DOSBox 0.74
// measures 2.31 M and 5.4 M, and the passes agree within 1 % and the flashes within a refresh.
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

struct RoutineCost {
  const char* routine;
  PlatformCall call;
  uint32_t cycles;
};

// A rep stosd or rep movsd: one cycle per dword.
constexpr uint32_t kCyclesPerStringDword = 1;
// DOSBox's IO delays, in cycles at a setting of N cycles a millisecond: N / these.
constexpr uint32_t kPortReadDelayDivisor = 1024;
constexpr uint32_t kPortWriteDelayDivisor = 1365;

// clang-format off
constexpr RoutineCost kRoutineCosts[] = {
  // RenderBumpFrame reads HeightMap four times for each pixel in the light's window. A pixel
  // costs 52 instructions (row test 5bb-5de: 10; pixel 5e2-68b without its optional blocks:
  // 38; loop tail 6ac-6be: 4) and 4.07 more on average (642-64f and 668-673, 4 each, when
  // dx-nx or dy-ny is negative; 656 and 67a, 1 each, when its low byte is 128 or more;
  // counted over the first six scene passes): 56.07, so 14 a read.
  {"Height", PlatformCall::kPeekByte, 14},
  // A lit pixel: the call 68d-6a8 (8) and PutPixel 10f5-111f without the clipped exit (13).
  {"PutPixel", PlatformCall::kPokeByte, 21},
  // SmoothRun: 11f8-1251, 27 a byte for four reads and one store.
  {"SmoothRun", PlatformCall::kPeekByte, 5},
  {"SmoothRun", PlatformCall::kPokeByte, 7},
  // NoiseFill: c4f-c5b and c7d-c83, 9 an offset; a zero byte adds c5d-c78 (8) and
  // RandomBelow c0c-c2f (10).
  {"NoiseFill", PlatformCall::kPeekByte, 9},
  {"NoiseFill", PlatformCall::kPokeByte, 18},
  // DrawText reads the glyph row once per bit: 1406-1439 and 1499-14ac, 19, plus 17 per
  // character (13cb-1401, 14b0-14ba) and 11 per glyph row (13bf-13c8, 13cb-13d4, 14bd-14ca),
  // shared out. A set bit adds 2 + 10 sy + 30 sx sy (143b-1497) for its sx x sy pixels, of
  // which PutPixel's store above carries 21 a pixel. Over the intro's texts (with the built-in
  // ROM font: the title's 9344 reads find 1971 set bits, 7651 pixels; the greetings' 14976 find
  // 3079, 9133 pixels) the rest comes to 32.3 a read in the title and 30.5 in the greetings.
  {"DrawText", PlatformCall::kPeekByte, 31},
  // HorizontalLine with an odd count, as the intro's (319): entry to the first store
  // 1261-12cf with the count test (37), the end test 12ed-12ef (2), the exit 1329-1333 (6);
  // each further word 12ed-131f and 1323-1327 (10).
  {"HorizontalLine", PlatformCall::kPokeByte, 45},
  {"HorizontalLine", PlatformCall::kPokeWord, 10},
  // ClearSurface 1121-1156 (14) and FillDwords 155-17c without its rep stosd (14).
  {"ClearSurface", PlatformCall::kFillDwords, 28},
  // FillRun runs once a frame and carries the frame's fixed work: FillRun 6de-74b on its
  // unclipped path (30), FillDwords (14), ShowFrame 758-798 (16), the frame loop in IntroMain
  // (9), RenderBumpFrame's entry and exit (25), its column loop (58a-5b2 and 6c2-6cb: 14 for
  // each of the 242.7 columns in the light's window, 12 for each of the 76.3 outside) and the
  // rows it skips outside the window (10 + 4 for each of 241 a frame), averages of the first
  // six scene passes.
  {"FillRun", PlatformCall::kFillDwords, 7781},
  // CopySurface 1158-1189 (14) and CopyDwords 17e-1b1 without its rep movsd (18).
  {"CopySurface", PlatformCall::kCopyDwords, 32},
  // EscapeHeld 79a-7b7 (10), In 1b3-1c0 (6) and the call and test in IntroMain (3).
  {"EscapeHeld", PlatformCall::kIn, 19},
  // WaitRetrace: one pass of its loop 14e6-14fc (6) and In (6).
  {"WaitRetrace", PlatformCall::kIn, 12},
  // GetColor 15a4-160c (22), Out 1c2-1d3 (7), three In (18) and its callers' loops (about 12):
  // 59 for its four port accesses.
  {"GetColor", PlatformCall::kOut, 14},
  {"GetColor", PlatformCall::kIn, 15},
  // SetColor 151a-15a1 (37), four Out (28) and its callers' loops (about 11): 76.
  {"SetColor", PlatformCall::kOut, 19},
};
// clang-format on

// Calls from routines the table does not name (tests, tools): the platform routine alone.
constexpr uint32_t kDefaultCycles[static_cast<int>(PlatformCall::kCount)] = {
    4,   // PeekByte: the offset's zero extension, the segment load and the read
    4,   // PokeByte
    4,   // PokeWord
    14,  // FillDwords 155-17c without its rep stosd
    18,  // CopyDwords 17e-1b1 without its rep movsd
    6,   // In 1b3-1c0
    7,   // Out 1c2-1d3
};

// Calls that only one routine makes, or that cost next to nothing against a frame.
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
};

namespace cycle_costs {

constexpr size_t kLongestName = 48;  // routine names are told apart by their first 48 characters

template <size_t... I>
__attribute__((always_inline)) constexpr bool SameName(const char* a, const char* b, std::index_sequence<I...>) {
  bool same = true, ended = false;
  ((same = same && (ended || a[I] == b[I]), ended = ended || a[I] == 0), ...);
  return same;
}

__attribute__((always_inline)) constexpr bool SameName(const char* a, const char* b) {
  return SameName(a, b, std::make_index_sequence<kLongestName>());
}

template <size_t... I>
__attribute__((always_inline)) constexpr uint32_t Lookup(const char* routine, PlatformCall call,
                                                         std::index_sequence<I...>) {
  uint32_t cycles = kDefaultCycles[static_cast<int>(call)];
  ((cycles = kRoutineCosts[I].call == call && SameName(kRoutineCosts[I].routine, routine) ? kRoutineCosts[I].cycles
                                                                                           : cycles),
   ...);
  return cycles;
}

}  // namespace cycle_costs

__attribute__((always_inline)) constexpr CallCost CostOfCall(const char* routine, PlatformCall call) {
  return {cycle_costs::Lookup(routine, call, std::make_index_sequence<sizeof kRoutineCosts / sizeof kRoutineCosts[0]>())};
}

// What the platform calls take as their cost. Optimised builds fold it into a constant at each
// call site; unoptimised ones look each routine's figure up once and keep it by the address of
// the routine's name.
#if defined(__OPTIMIZE__)
__attribute__((always_inline)) constexpr CallCost CallCostAt(const char* routine, PlatformCall call) {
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
static_assert(CostOfCall("Height", PlatformCall::kPeekByte).cycles == 14, "a routine's own figure");
static_assert(CostOfCall("Height", PlatformCall::kPokeByte).cycles == 4, "other calls of a named routine");
static_assert(CostOfCall("TestBody", PlatformCall::kIn).cycles == 6, "an unnamed routine");
