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

void DosReset(uint32_t conventional_memory_kb);
void DosShowPrompt(const char* command);
void DosStartProgram();

// Console output of one byte through the BIOS teletype, echoed to the host.
void DosConsoleByte(uint8_t character);
