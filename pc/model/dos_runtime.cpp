// The DOS runtime model. Program variables are zero at start because each run of a program
// is a fresh process, as a fresh .EXE image is on DOS.
#include "pc/model/dos_runtime.h"

#include <cstring>

#include "pc/model/keyboard.h"
#include "pc/model/machine.h"
#include "pc/model/machine_time.h"
#include "pc/model/memory.h"
#include "pc/model/vga.h"
#include "pc/model/video_bios.h"

namespace {

constexpr uint8_t kInt29Colour = 0x07;

}  // namespace

void DosReset(DosState& dos, uint32_t conventional_memory_kb) {
  dos = DosState{};
  uint32_t paragraphs = conventional_memory_kb * 64;
  if (paragraphs > 0xA000) paragraphs = 0xA000;
  dos.heap_end_segment = static_cast<uint16_t>(paragraphs < kHeapStartSegment ? kHeapStartSegment : paragraphs);
}

void DosShowPrompt(Machine& machine, const char* command) {
  for (const char* p = "C:\\>"; *p != '\0'; ++p) VideoBiosTeletype(machine, static_cast<uint8_t>(*p), 0x07);
  for (const char* p = command; *p != '\0'; ++p) VideoBiosTeletype(machine, static_cast<uint8_t>(*p), 0x07);
  VideoBiosTeletype(machine, '\r', 0x07);
  VideoBiosTeletype(machine, '\n', 0x07);
}

void DosStartProgram(DosState& dos, const VideoBiosState& bios, const uint8_t* memory) {
  dos.console_attribute = VideoBiosAttributeAtCursor(bios, memory);
}

// The teletype writes video memory: the display first catches up with the beam.
void DosConsoleByte(Machine& machine, uint8_t character) {
  Settle(machine);
  VgaBeforeVideoStore(machine.vga, machine.memory, machine.clock.now_ns);
  // In text mode the console keeps the attribute it found at start. In a graphics mode the
  // BIOS draws in the colour that interrupt 29h passes in BL: light grey.
  const bool text_mode = machine.video_bios.mode == 0x03;
  VideoBiosTeletype(machine, character, text_mode ? machine.dos.console_attribute : kInt29Colour);
  if (machine.host != nullptr) machine.host->OnConsoleOutput(character);
}

bool DosTakeBreak(KeyboardState& keyboard) {
  if (!keyboard.break_pending) return false;
  keyboard.break_pending = false;
  return true;
}

bool DosTakeKey(DosState& dos, KeyboardState& keyboard, uint8_t& character) {
  if (dos.has_pending_scan_code) {
    dos.has_pending_scan_code = false;
    character = dos.pending_scan_code;
    return true;
  }
  if (!BiosKeyAvailable(keyboard)) return false;
  const uint16_t key = BiosTakeKey(keyboard);
  character = static_cast<uint8_t>(key);
  if (character == 0) {
    dos.pending_scan_code = static_cast<uint8_t>(key >> 8);
    dos.has_pending_scan_code = true;
  }
  return true;
}

// The first call for a table places a copy of it in the program image below the heap, as
// the DOS loader would have placed it; later calls give the same address.
bool DosPlaceConstant(DosState& dos, uint8_t* memory, const void* data, uint16_t bytes, uint16_t& segment) {
  for (int i = 0; i < dos.image_table_count; ++i) {
    if (dos.image_tables[i].data == data) {
      segment = dos.image_tables[i].segment;
      return true;
    }
  }
  const uint32_t paragraphs = (static_cast<uint32_t>(bytes) + 15) / 16;
  if (dos.image_table_count == kMaxImageTables || dos.image_next_segment + paragraphs > kHeapStartSegment) {
    return false;
  }
  segment = dos.image_next_segment;
  std::memcpy(&memory[LinearAddress(segment, 0)], data, bytes);
  dos.image_tables[dos.image_table_count++] = {data, segment};
  dos.image_next_segment = static_cast<uint16_t>(dos.image_next_segment + paragraphs);
  return true;
}

bool DosHeapAllocate(DosState& dos, uint16_t bytes, uint16_t& segment) {
  const uint32_t paragraphs = (static_cast<uint32_t>(bytes) + 15) / 16;
  // First fit: the lowest gap between blocks (kept in address order) that is large enough.
  uint32_t candidate = kHeapStartSegment;
  int insert_at = 0;
  for (; insert_at < dos.block_count; ++insert_at) {
    const HeapBlock& block = dos.blocks[insert_at];
    if (block.segment >= candidate + paragraphs) break;
    candidate = static_cast<uint32_t>(block.segment) + block.paragraphs;
  }
  if (candidate + paragraphs > dos.heap_end_segment || dos.block_count == kMaxHeapBlocks) return false;
  for (int i = dos.block_count; i > insert_at; --i) dos.blocks[i] = dos.blocks[i - 1];
  dos.blocks[insert_at] = {static_cast<uint16_t>(candidate), static_cast<uint16_t>(paragraphs)};
  ++dos.block_count;
  segment = static_cast<uint16_t>(candidate);
  return true;
}

bool DosHeapFree(DosState& dos, uint16_t segment, uint16_t bytes) {
  const uint16_t paragraphs = static_cast<uint16_t>((static_cast<uint32_t>(bytes) + 15) / 16);
  for (int i = 0; i < dos.block_count; ++i) {
    if (dos.blocks[i].segment == segment && dos.blocks[i].paragraphs == paragraphs) {
      for (int j = i; j + 1 < dos.block_count; ++j) dos.blocks[j] = dos.blocks[j + 1];
      --dos.block_count;
      return true;
    }
  }
  return false;
}
