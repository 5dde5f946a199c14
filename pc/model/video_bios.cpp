// The video BIOS model: mode set, cursor and teletype output.
#include "pc/model/video_bios.h"

#include <cstring>

#include "pc/model/memory.h"
#include "pc/model/vga.h"

VideoBiosState g_video_bios;

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;

uint8_t* Cell(int row, int column) { return &g_memory[kTextMemoryStart + (row * kColumns + column) * 2]; }

void ScrollUp(uint8_t attribute) {
  std::memmove(Cell(0, 0), Cell(1, 0), (kRows - 1) * kColumns * 2);
  for (int column = 0; column < kColumns; ++column) {
    Cell(kRows - 1, column)[0] = ' ';
    Cell(kRows - 1, column)[1] = attribute;
  }
}

}  // namespace

void VideoBiosSetCursor(uint8_t row, uint8_t column) {
  g_video_bios.cursor_row = row;
  g_video_bios.cursor_column = column;
  const uint16_t address = static_cast<uint16_t>(row * kColumns + column);
  g_vga.crtc[0x0E] = static_cast<uint8_t>(address >> 8);
  g_vga.crtc[0x0F] = static_cast<uint8_t>(address);
}

void VideoBiosSetMode(uint8_t mode_byte) {
  const uint8_t mode = mode_byte & 0x7F;
  const bool keep_memory = (mode_byte & 0x80) != 0;
  if (mode != 0x03 && mode != 0x13) return;  // this adapter's BIOS knows only these two
  g_video_bios.mode = mode;
  if (mode == 0x03) {
    if (!keep_memory) {
      for (uint32_t a = kTextMemoryStart; a < kVideoMemoryEnd; a += 2) {
        g_memory[a] = ' ';
        g_memory[a + 1] = 0x07;
      }
      ChargeVideoStores(kVideoMemoryEnd - kTextMemoryStart);
    }
    VgaSetMode(VideoMode::kText80x25, g_video_bios.rom_font);
  } else {
    if (!keep_memory) {
      std::memset(&g_memory[kGraphicsMemoryStart], 0, 0x10000);
      ChargeVideoStores(0x10000);
    }
    VgaSetMode(VideoMode::kGraphics320x200, g_video_bios.rom_font);
  }
  VideoBiosSetCursor(0, 0);
}

uint8_t VideoBiosAttributeAtCursor() {
  return Cell(g_video_bios.cursor_row, g_video_bios.cursor_column)[1];
}

void VideoBiosTeletype(uint8_t character, uint8_t attribute) {
  int row = g_video_bios.cursor_row;
  int column = g_video_bios.cursor_column;
  switch (character) {
    case '\r':
      column = 0;
      break;
    case '\n':
      ++row;
      break;
    case '\b':
      if (column > 0) --column;
      break;
    case 0x07:  // bell: the speaker is not modelled
      break;
    default:
      if (g_video_bios.mode == 0x03) {
        Cell(row, column)[0] = character;
        Cell(row, column)[1] = attribute;
        ChargeVideoStores(2);
      }
      if (++column == kColumns) {
        column = 0;
        ++row;
      }
      break;
  }
  if (row == kRows) {
    if (g_video_bios.mode == 0x03) ScrollUp(attribute);
    row = kRows - 1;
  }
  VideoBiosSetCursor(static_cast<uint8_t>(row), static_cast<uint8_t>(column));
}
