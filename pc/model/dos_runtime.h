// The DOS program's runtime: heap, console, key read, Ctrl-Break, run-time errors, exit.
#pragma once

#include <cstdint>

// Thrown by ExitProgram and caught where the machine started the program.
struct DosProgramExit {
  int code;
};

// Where the program's heap begins: DOS and the program image fill the first 64 KiB.
constexpr uint16_t kHeapStartSegment = 0x1000;
constexpr int kMaxHeapBlocks = 64;
// The program image: constant tables that the program names by segment and offset.
constexpr uint16_t kProgramImageSegment = 0x0800;
constexpr int kMaxImageTables = 16;

struct ImageTable {
  const void* data;
  uint16_t segment;
};

struct HeapBlock {
  uint16_t segment;
  uint16_t paragraphs;
};

struct DosState {
  uint16_t heap_end_segment = 0xA000;  // exclusive: the top of conventional memory
  HeapBlock blocks[kMaxHeapBlocks] = {};
  int block_count = 0;
  uint8_t console_attribute = 0x07;  // found under the cursor when the program started
  uint8_t pending_scan_code = 0;     // the second half of a key without a character
  bool has_pending_scan_code = false;
  ImageTable image_tables[kMaxImageTables] = {};
  int image_table_count = 0;
  uint16_t image_next_segment = kProgramImageSegment;
};

// DOS is code the CPU runs: its console output spends the machine's time, which runs the
// devices' events on the way, so it takes the machine (pc/model/machine.h). The rest takes
// DOS's state and the parts of the machine it touches.
struct Machine;
struct KeyboardState;
struct VideoBiosState;

void DosReset(DosState& dos, uint32_t conventional_memory_kb);
void DosShowPrompt(Machine& machine, const char* command);
void DosStartProgram(DosState& dos, const VideoBiosState& bios, const uint8_t* memory);

// Console output of one byte through the BIOS teletype, echoed to the host.
void DosConsoleByte(Machine& machine, uint8_t character);

// Takes a Ctrl-Break the keyboard noted; false when there is none.
bool DosTakeBreak(KeyboardState& keyboard);
// The next character of the key read: the scan code held back from a key without a
// character, or the next key of the BIOS buffer. False when there is none yet.
bool DosTakeKey(DosState& dos, KeyboardState& keyboard, uint8_t& character);

// The segment of a constant table in the program image (placed there at its first call);
// false when the image has no room for it.
bool DosPlaceConstant(DosState& dos, uint8_t* memory, const void* data, uint16_t bytes, uint16_t& segment);
// First fit in the heap, in paragraphs; false when no gap is large enough.
bool DosHeapAllocate(DosState& dos, uint16_t bytes, uint16_t& segment);
// False when no block of that segment and size was taken.
bool DosHeapFree(DosState& dos, uint16_t segment, uint16_t bytes);
