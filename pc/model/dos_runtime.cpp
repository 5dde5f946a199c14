// The DOS runtime model. Program variables are zero at start because each run of a program
// is a fresh process, as a fresh .EXE image is on DOS.
#include "pc/model/dos_runtime.h"

#include <cstring>

#include "pc/model/cycle_costs.h"
#include "pc/model/keyboard.h"
#include "pc/model/machine.h"
#include "pc/model/machine_time.h"
#include "pc/model/memory.h"
#include "pc/model/vga.h"
#include "pc/model/video_bios.h"
#include "pc/pc.h"

namespace {

constexpr uint8_t kHeapOverflow = 203;
constexpr uint8_t kInvalidPointer = 204;
constexpr uint8_t kBreakExitCode = 255;
constexpr uint8_t kInt29Colour = 0x07;

void WriteBytes(const char* text) {
  for (const char* p = text; *p != '\0'; ++p) DosConsoleByte(static_cast<uint8_t>(*p));
}

// DOS acts on a noted Ctrl-Break at its next console call.
void CheckBreak() {
  if (!g_machine.keyboard.break_pending) return;
  g_machine.keyboard.break_pending = false;
  WriteBytes("^C\r\n");
  ExitProgram(kBreakExitCode);
}

}  // namespace

void DosReset(uint32_t conventional_memory_kb) {
  g_machine.dos = DosState{};
  uint32_t paragraphs = conventional_memory_kb * 64;
  if (paragraphs > 0xA000) paragraphs = 0xA000;
  g_machine.dos.heap_end_segment = static_cast<uint16_t>(paragraphs < kHeapStartSegment ? kHeapStartSegment : paragraphs);
}

void DosShowPrompt(const char* command) {
  for (const char* p = "C:\\>"; *p != '\0'; ++p) VideoBiosTeletype(static_cast<uint8_t>(*p), 0x07);
  for (const char* p = command; *p != '\0'; ++p) VideoBiosTeletype(static_cast<uint8_t>(*p), 0x07);
  VideoBiosTeletype('\r', 0x07);
  VideoBiosTeletype('\n', 0x07);
}

void DosStartProgram() { g_machine.dos.console_attribute = VideoBiosAttributeAtCursor(); }

// The teletype writes video memory: the display first catches up with the beam.
void DosConsoleByte(uint8_t character) {
  Settle();
  VgaBeforeVideoStore();
  // In text mode the console keeps the attribute it found at start. In a graphics mode the
  // BIOS draws in the colour that interrupt 29h passes in BL: light grey.
  const bool text_mode = g_machine.video_bios.mode == 0x03;
  VideoBiosTeletype(character, text_mode ? g_machine.dos.console_attribute : kInt29Colour);
  if (g_machine.host != nullptr) g_machine.host->OnConsoleOutput(character);
}

// The first call for a table places a copy of it in the program image below the heap, as
// the DOS loader would have placed it; later calls give the same address.
void ConstantAddress(const void* data, uint16_t bytes, uint16_t& segment, uint16_t& offset) {
  offset = 0;
  for (int i = 0; i < g_machine.dos.image_table_count; ++i) {
    if (g_machine.dos.image_tables[i].data == data) {
      segment = g_machine.dos.image_tables[i].segment;
      return;
    }
  }
  const uint32_t paragraphs = (static_cast<uint32_t>(bytes) + 15) / 16;
  if (g_machine.dos.image_table_count == kMaxImageTables || g_machine.dos.image_next_segment + paragraphs > kHeapStartSegment) {
    RunError(kHeapOverflow, Text("ConstantAddress"));
  }
  segment = g_machine.dos.image_next_segment;
  std::memcpy(&g_core.memory[LinearAddress(segment, 0)], data, bytes);
  g_machine.dos.image_tables[g_machine.dos.image_table_count++] = {data, segment};
  g_machine.dos.image_next_segment = static_cast<uint16_t>(g_machine.dos.image_next_segment + paragraphs);
}

uint16_t HeapAllocate(uint16_t bytes, Text place) {
  Charge(CallCost{kHeapAllocateCycles});
  const uint32_t paragraphs = (static_cast<uint32_t>(bytes) + 15) / 16;
  // First fit: the lowest gap between blocks (kept in address order) that is large enough.
  uint32_t candidate = kHeapStartSegment;
  int insert_at = 0;
  for (; insert_at < g_machine.dos.block_count; ++insert_at) {
    const HeapBlock& block = g_machine.dos.blocks[insert_at];
    if (block.segment >= candidate + paragraphs) break;
    candidate = static_cast<uint32_t>(block.segment) + block.paragraphs;
  }
  if (candidate + paragraphs > g_machine.dos.heap_end_segment || g_machine.dos.block_count == kMaxHeapBlocks) {
    RunError(kHeapOverflow, place);
  }
  for (int i = g_machine.dos.block_count; i > insert_at; --i) g_machine.dos.blocks[i] = g_machine.dos.blocks[i - 1];
  g_machine.dos.blocks[insert_at] = {static_cast<uint16_t>(candidate), static_cast<uint16_t>(paragraphs)};
  ++g_machine.dos.block_count;
  return static_cast<uint16_t>(candidate);
}

void HeapFree(uint16_t segment, uint16_t bytes, Text place) {
  Charge(CallCost{kHeapFreeCycles});
  const uint16_t paragraphs = static_cast<uint16_t>((static_cast<uint32_t>(bytes) + 15) / 16);
  for (int i = 0; i < g_machine.dos.block_count; ++i) {
    if (g_machine.dos.blocks[i].segment == segment && g_machine.dos.blocks[i].paragraphs == paragraphs) {
      for (int j = i; j + 1 < g_machine.dos.block_count; ++j) g_machine.dos.blocks[j] = g_machine.dos.blocks[j + 1];
      --g_machine.dos.block_count;
      return;
    }
  }
  RunError(kInvalidPointer, place);
}

uint8_t ReadKey() {
  Charge(CallCost{kReadKeyCycles});
  Settle();
  CheckBreak();
  if (g_machine.dos.has_pending_scan_code) {
    g_machine.dos.has_pending_scan_code = false;
    return g_machine.dos.pending_scan_code;
  }
  while (!BiosKeyAvailable()) {
    IdleUntilNextEvent();
    CheckBreak();
  }
  const uint16_t key = BiosTakeKey();
  const uint8_t character = static_cast<uint8_t>(key);
  if (character == 0) {
    g_machine.dos.pending_scan_code = static_cast<uint8_t>(key >> 8);
    g_machine.dos.has_pending_scan_code = true;
  }
  return character;
}

void WriteText(Text text) {
  Charge(CallCost{kWriteTextCycles});
  CheckBreak();
  for (int i = 0; i < text.length; ++i) DosConsoleByte(text.bytes[i]);
}

void WriteLineEnd() {
  Charge(CallCost{kWriteLineEndCycles});
  CheckBreak();
  DosConsoleByte('\r');
  DosConsoleByte('\n');
}

// The exit's time is the program's last: the cycles before it count.
void ExitProgram(uint8_t code) {
  Charge(CallCost{kExitProgramCycles});
  Settle();
  throw DosProgramExit{code};
}

void RunError(uint8_t code, Text place) {
  char digits[4] = {static_cast<char>('0' + code / 100), static_cast<char>('0' + code / 10 % 10),
                    static_cast<char>('0' + code % 10), '\0'};
  WriteBytes("Runtime error ");
  WriteBytes(digits);
  WriteBytes(" at ");
  for (int i = 0; i < place.length; ++i) DosConsoleByte(place.bytes[i]);
  WriteBytes(".\r\n");
  ExitProgram(code);
}
