// The video BIOS model: mode set, font service, cursor and teletype output.
#include "pc/model/video_bios.h"

#include <cstring>

#include "pc/model/machine.h"
#include "pc/model/machine_time.h"
#include "pc/model/memory.h"
#include "pc/model/vga.h"

namespace {

// Keeps screen memory, the cursor and the adapter in step for the two modes served, 80 x 25 text
// and 320 x 200 graphics. A mode set clears video memory unless told to keep it, switches the
// adapter and homes the cursor. Teletype output takes the cursor from machine.video_bios, stores a
// text cell or draws a glyph there, scrolls when the row runs off the bottom, and ends in
// VideoBiosSetCursor. The stored mode picks both the drawing path and the column count.
constexpr int kRows = 25;
constexpr int kTextColumns = 80;
// Mode 13h: 320 x 200 pixels, text in 8x8 cells.
constexpr int kGraphicsColumns = 40;
constexpr int kGraphicsWidth = 320;
constexpr int kCellPixels = 8;
// One text row is eight pixel rows, 320 * 8 = 2560 bytes; 25 of them make the screen's 64000
// bytes.
constexpr uint32_t kGraphicsTextRowBytes = kGraphicsWidth * kCellPixels;
constexpr uint32_t kGraphicsScreenBytes = kGraphicsTextRowBytes * kRows;

bool InTextMode(const VideoBiosState& bios) { return bios.mode == 0x03; }
int Columns(const VideoBiosState& bios) { return InTextMode(bios) ? kTextColumns : kGraphicsColumns; }

uint8_t* Cell(uint8_t* memory, int row, int column) {
  return &memory[kTextMemoryStart + (row * kTextColumns + column) * 2];
}
const uint8_t* Cell(const uint8_t* memory, int row, int column) {
  return &memory[kTextMemoryStart + (row * kTextColumns + column) * 2];
}

const uint8_t* Glyph8x8(const uint8_t* memory, uint8_t character) {
  return &memory[LinearAddress(kVideoBiosSegment, kRomFont8x8Offset) + character * kCellPixels];
}

// Rows 1 to 24, 24 * 80 * 2 = 3840 bytes, move onto rows 0 to 23. The two ranges overlap, which
// memmove allows and memcpy does not.
void ScrollTextUp(uint8_t* memory, uint8_t attribute) {
  std::memmove(Cell(memory, 0, 0), Cell(memory, 1, 0), (kRows - 1) * kTextColumns * 2);
  for (int column = 0; column < kTextColumns; ++column) {
    Cell(memory, kRows - 1, column)[0] = ' ';
    Cell(memory, kRows - 1, column)[1] = attribute;
  }
}

// Every pixel of the cell: the glyph's ink in `colour`, the rest background 0.
void DrawGraphicsGlyph(Machine& machine, int row, int column, uint8_t character, uint8_t colour) {
  const uint8_t* glyph = Glyph8x8(machine.memory, character);
  uint8_t* cell = &machine.memory[kGraphicsMemoryStart + row * kGraphicsTextRowBytes + column * kCellPixels];
  for (int y = 0; y < kCellPixels; ++y) {
    // Bit 7 is the leftmost pixel: a glyph byte of C0h inks x = 0 and 1 and clears the other six.
    for (int x = 0; x < kCellPixels; ++x) cell[y * kGraphicsWidth + x] = (glyph[y] & (0x80 >> x)) != 0 ? colour : 0;
  }
  Charge(machine, VideoBusBytes{kCellPixels * kCellPixels});
}

// The whole screen moves up eight pixel rows; the new bottom text row is background 0.
void ScrollGraphicsUp(Machine& machine) {
  uint8_t* screen = &machine.memory[kGraphicsMemoryStart];
  std::memmove(screen, screen + kGraphicsTextRowBytes, kGraphicsScreenBytes - kGraphicsTextRowBytes);
  std::memset(screen + kGraphicsScreenBytes - kGraphicsTextRowBytes, 0, kGraphicsTextRowBytes);
  Charge(machine, VideoBusBytes{kGraphicsScreenBytes});
}

}  // namespace

// The CRT controller takes the position as a cell number, high byte in register 0Eh, low byte in
// 0Fh. Row 24, column 79 in text mode is 24 * 80 + 79 = 1999 = 07CFh, written as 07h and CFh.
void VideoBiosSetCursor(Machine& machine, uint8_t row, uint8_t column) {
  VideoBiosState& bios = machine.video_bios;
  bios.cursor_row = row;
  bios.cursor_column = column;
  const uint16_t address = static_cast<uint16_t>(row * Columns(bios) + column);
  const uint64_t now_ns = machine.clock.now_ns;
  VgaWriteCrtc(machine.vga, machine.memory, now_ns, 0x0E, static_cast<uint8_t>(address >> 8));
  VgaWriteCrtc(machine.vga, machine.memory, now_ns, 0x0F, static_cast<uint8_t>(address));
}

void VideoBiosSetMode(Machine& machine, uint8_t mode_byte) {
  VideoBiosState& bios = machine.video_bios;
  const uint8_t mode = mode_byte & 0x7F;
  const bool keep_memory = (mode_byte & 0x80) != 0;
  // Leaves before anything is stored, so an unknown mode changes neither memory nor cursor.
  if (mode != 0x03 && mode != 0x13) return;  // this adapter's BIOS knows only these two
  bios.mode = mode;
  if (mode == 0x03) {
    if (!keep_memory) {
      // Each cell gets an attribute with its blank, so VideoBiosAttributeAtCursor finds 07h after
      // a clear.
      for (uint32_t a = kTextMemoryStart; a < kVideoMemoryEnd; a += 2) {
        machine.memory[a] = ' ';
        machine.memory[a + 1] = 0x07;
      }
      Charge(machine, VideoBusBytes{kVideoMemoryEnd - kTextMemoryStart});
    }
    VgaSetMode(machine.vga, VideoMode::kText80x25, bios.rom_font);
    Settle(machine);
    VgaRestartFrame(machine.vga, machine.clock);
  } else {
    if (!keep_memory) {
      std::memset(&machine.memory[kGraphicsMemoryStart], 0, 0x10000);
      Charge(machine, VideoBusBytes{0x10000});
    }
    VgaSetMode(machine.vga, VideoMode::kGraphics320x200, bios.rom_font);
    Settle(machine);
    VgaRestartFrame(machine.vga, machine.clock);
  }
  VideoBiosSetCursor(machine, 0, 0);
}

// On false both outputs keep their old values.
bool VideoBiosFontAddress(uint8_t selector, uint16_t& segment, uint16_t& offset) {
  switch (selector) {
    case 0x03: offset = kRomFont8x8Offset; break;
    case 0x04: offset = kRomFont8x8Offset + 128 * kCellPixels; break;
    case 0x06: offset = kRomFont8x16Offset; break;
    default: return false;
  }
  segment = kVideoBiosSegment;
  return true;
}

uint8_t VideoBiosAttributeAtCursor(const VideoBiosState& bios, const uint8_t* memory) {
  return Cell(memory, bios.cursor_row, bios.cursor_column)[1];
}

void VideoBiosTeletype(Machine& machine, uint8_t character, uint8_t colour) {
  const VideoBiosState& bios = machine.video_bios;
  int row = bios.cursor_row;
  int column = bios.cursor_column;
  switch (character) {
    case '\r': column = 0; break;
    case '\n': ++row; break;
    case '\b':
      // Only the cursor moves: the character stays, and column 0 does not back up into the row
      // above.
      if (column > 0) --column;
      break;
    case 0x07:  // bell: the speaker is not modelled
      break;
    default:
      if (InTextMode(bios)) {
        Cell(machine.memory, row, column)[0] = character;
        Cell(machine.memory, row, column)[1] = colour;
        Charge(machine, VideoBusBytes{2});
      } else {
        DrawGraphicsGlyph(machine, row, column, character, colour);
      }
      if (++column == Columns(bios)) {
        column = 0;
        ++row;
      }
      break;
  }
  // One character adds at most one to the row, so from a row on the screen the test for equality
  // is enough. A character at row 24, column 79 wraps to row 25, column 0; the scroll then brings
  // the cursor back to row 24.
  if (row == kRows) {
    if (InTextMode(bios)) {
      ScrollTextUp(machine.memory, colour);
    } else {
      ScrollGraphicsUp(machine);
    }
    row = kRows - 1;
  }
  VideoBiosSetCursor(machine, static_cast<uint8_t>(row), static_cast<uint8_t>(column));
}
