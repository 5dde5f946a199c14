// The cost table, the platform's part: what each platform call costs the emulated CPU, in
// cycles, and how a program routine states what its own calls cost.
//
// A call costs the instructions that the DOS build's code executes for it, in the routine
// that makes the call. DOSBox's normal core, which the DOS build is checked in, charges one
// cycle per instruction (prefixes included) and one per repetition of a rep string
// instruction (the instruction itself is then free); a port access adds CPU_CycleMax/1024
// cycles for a read and CPU_CycleMax/1365 for a write (about 1 us and 0.75 us). So a
// routine's cycles are its instruction counts along the paths it takes, and the work between
// two platform calls is charged to the call it leads to. The same call costs different
// amounts in different routines (a far-memory read in a pixel loop carries the pixel's
// arithmetic, one in a copying loop almost nothing), so each program routine states the
// figures of its calls itself, in its program's folder (PC_ROUTINE_COST below). Every other
// caller (tests, tools) pays the platform operation alone.
//
// Program code sees this header through pc/pc.h; it includes nothing else of the platform.
// How the figures are counted, from which build, and how they are checked against DOSBox:
// cost_table/README.md.
#pragma once

#include <cstdint>

// The platform calls that take a cost.
enum class PlatformCall : uint8_t {
  kPeekByte,
  kPokeByte,
  kPokeWord,
  kFillDwords,  // per call; each dword adds kCyclesPerStringDword
  kCopyDwords,  // per call; each dword adds kCyclesPerStringDword
  kIn,          // plus the port read delay
  kOut,         // plus the port write delay
  kSine,
  kCosine,
  kRoundHalfAway,
  kCount
};

// Calls from outside program code (tests, tools): the platform operation alone, inlined as in
// the programs' loops.
constexpr uint32_t kDefaultCycles[static_cast<int>(PlatformCall::kCount)] = {
    3,   // PeekByte: the offset and the read, the segment kept in a register
    3,   // PokeByte: the segment load, the offset and the store
    3,   // PokeWord
    10,  // FillDwords without its rep stosd
    12,  // CopyDwords without its rep movsd
    4,   // In
    4,   // Out
    6,   // Sine
    6,   // Cosine
    27,  // RoundHalfAway, on average
};

// A rep stosd or rep movsd: one cycle per dword.
constexpr uint32_t kCyclesPerStringDword = 1;
// DOSBox's IO delays, in cycles at a setting of N cycles a millisecond: N / these.
constexpr uint32_t kPortReadDelayDivisor = 1024;
constexpr uint32_t kPortWriteDelayDivisor = 1365;

// The DOS calls, which take no cost from their caller: their routine (HeapAllocate 15,
// HeapFree 14, ReadKey without waiting about 26, WriteText with CheckBreak and DosWrite 40,
// WriteLineEnd with WriteString and DosWrite 50, ExitProgram 6) and about 4 for the
// interrupt, which DOSBox runs as a callback. They run once a run or once a pass.
constexpr uint32_t kHeapAllocateCycles = 19;
constexpr uint32_t kHeapFreeCycles = 18;
constexpr uint32_t kReadKeyCycles = 30;
constexpr uint32_t kWriteTextCycles = 44;
constexpr uint32_t kWriteLineEndCycles = 54;
constexpr uint32_t kExitProgramCycles = 10;

// When the device events that fall due during a call's cycles run: before the call ends, or
// at the routine's next port access, video memory store or machine call. The second is for
// loops that only touch conventional memory, which no device sees, and that end within a
// frame: the events then run at that access, at their own times, and find what they would
// have found, and the loop does not check for them at every call.
enum class DueEvents : uint8_t { kAtTheCall, kAtNextDeviceAccess };

// The cost of one call, and when the events falling due in its cycles run.
struct CallCost {
  uint32_t cycles;
  DueEvents due_events = DueEvents::kAtTheCall;
};

// The platform operation alone: what tests and tools pay.
constexpr CallCost DefaultCallCost(PlatformCall call) { return {kDefaultCycles[static_cast<int>(call)]}; }

// A program routine states what its platform calls cost at the top of its body, one line a
// call, with a CallCost constant of its program:
//
//   PC_ROUTINE_COST(PeekByte, kSomeRoutineRead);
//
// The line defines a local PeekByte that hides the platform's for the rest of the routine and
// calls it with that cost, so every call of the routine passes the same constant, folded by
// the compiler in every build (a direct call: no lookup, no function pointer for the
// sanitizers to check). The figure goes wherever the routine goes: a rename keeps it. In
// program code (PC_PROGRAM_CODE) the platform's own declarations take no default cost, so a
// call in a routine that states none does not compile, nor does a routine that states a cost
// it no longer uses (an unused variable), nor one that states two for a call. On DOS the line
// is empty.
#define PC_ROUTINE_COST(call, cost)                                                   \
  static constexpr auto call = [](auto... arguments) __attribute__((always_inline)) { \
    return ::call(arguments..., cost);                                                \
  }
