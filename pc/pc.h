// The platform interface: every service a DOS program on a 386 with VGA may use.
//
// Program code includes this header and nothing else of the machine. It is implemented twice:
// by the emulated PC (pc/model/) and, for real MS-DOS, by pc/dos/. The hot memory accessors
// are inline and come from the implementation's hot-path header.
#pragma once

#include <cstddef>
#include <cstdint>

// On the emulated PC, the calls that a routine's work is charged to take one more argument:
// their cost in CPU cycles (pc/model/cost_table.h). Program code states it once a routine
// (PC_ROUTINE_COST) and never passes it; other callers pay the platform operation alone. On
// DOS it does not exist.
#if defined(PC_TARGET_DOS)
#define PC_CALL_COST(call)
#define PC_ROUTINE_COST(call, cost)
#else
#include "pc/model/cost_table.h"
#if defined(PC_PROGRAM_CODE)
#define PC_CALL_COST(call) , CallCost cost
#else
#define PC_CALL_COST(call) , CallCost cost = DefaultCallCost(PlatformCall::call)
#endif
#endif

// A byte string with an explicit length (up to 255 bytes, as a Pascal string). Every byte,
// 0 included, is a character. Built from string literals: Text("abc") holds 3 bytes.
struct Text {
  const uint8_t* bytes;
  uint8_t length;

  template <size_t N>
  constexpr Text(const char (&literal)[N])  // NOLINT(google-explicit-constructor)
      : bytes(reinterpret_cast<const uint8_t*>(literal)), length(static_cast<uint8_t>(N - 1)) {
    static_assert(N >= 1 && N - 1 <= 255, "a text holds at most 255 bytes");
  }
  constexpr Text(const uint8_t* text_bytes, uint8_t text_length) : bytes(text_bytes), length(text_length) {}
};

// ---- Far memory: segment:offset, with the offset wrapping at 16 bits inside its segment.
inline uint8_t PeekByte(uint16_t segment, uint16_t offset PC_CALL_COST(kPeekByte));
inline void PokeByte(uint16_t segment, uint16_t offset, uint8_t value PC_CALL_COST(kPokeByte));
inline void PokeWord(uint16_t segment, uint16_t offset, uint16_t value PC_CALL_COST(kPokeWord));  // low byte first
// rep stosd: count 32-bit stores of value from segment:offset upwards.
void FillDwords(uint16_t segment, uint16_t offset, uint32_t value, uint16_t count PC_CALL_COST(kFillDwords));
// rep movsd: count 32-bit moves from source to destination, ascending.
void CopyDwords(uint16_t source_segment, uint16_t source_offset, uint16_t destination_segment,
                uint16_t destination_offset, uint16_t count PC_CALL_COST(kCopyDwords));

// Where a constant table of the program lies in memory, as Seg() and Ofs() give it: the
// program's data segment on DOS, the loaded program image on the emulated PC.
void ConstantAddress(const void* data, uint16_t bytes, uint16_t& segment, uint16_t& offset);

// ---- I/O ports.
uint8_t In(uint16_t port PC_CALL_COST(kIn));
void Out(uint16_t port, uint8_t value PC_CALL_COST(kOut));

// ---- Video BIOS (interrupt 10h).
void BiosSetVideoMode(uint8_t mode);                           // function 00h
void BiosGetRomFont8x16(uint16_t& segment, uint16_t& offset);  // function 1130h, BH = 06h

// ---- Runtime (the DOS program's run-time library).
// Takes a block of at least `bytes` bytes from the heap; it begins at offset 0 of the segment
// returned. When no block is free the program ends with run-time error 203 at `place`.
uint16_t HeapAllocate(uint16_t bytes, Text place);
// Returns a block taken with HeapAllocate, with the size it was taken with.
void HeapFree(uint16_t segment, uint16_t bytes, Text place);
// Blocking read of one key from the BIOS keyboard buffer. A key without a character gives 0,
// and the next read gives its scan code.
uint8_t ReadKey();
// Console output at the cursor, in the text attribute found under the cursor at start.
void WriteText(Text text);
void WriteLineEnd();  // CR LF
[[noreturn]] void ExitProgram(uint8_t code);
// "Runtime error NNN at PLACE." and the code as exit code; the video mode stays as it is.
[[noreturn]] void RunError(uint8_t code, Text place);

// ---- Floating point (the x87 on a real machine).
double Sine(double radians PC_CALL_COST(kSine));
double Cosine(double radians PC_CALL_COST(kCosine));
int32_t RoundHalfAway(double value PC_CALL_COST(kRoundHalfAway));  // a half is rounded away from zero

#if defined(PC_TARGET_DOS)
#include "pc/dos/far_memory.h"
#else
#include "pc/model/far_memory.h"
#endif
