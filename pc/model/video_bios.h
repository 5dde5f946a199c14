// The video BIOS (interrupt 10h): mode set, the ROM font service and the teletype output
// that the DOS console uses.
#pragma once

#include <cstdint>

struct VideoBiosState {
  uint8_t mode = 0x03;
  uint8_t cursor_row = 0;
  uint8_t cursor_column = 0;
  const uint8_t* rom_font = nullptr;  // the 8x16 font in the ROM at C000h
};

// The BIOS is code the CPU runs: its services that draw spend the machine's time, which runs
// the devices' events on the way, so they take the machine (pc/model/machine.h).
struct Machine;

// Function 00h. Bit 7 of the mode keeps video memory as it is.
void VideoBiosSetMode(Machine& machine, uint8_t mode);

// Function 1130h: where a ROM font lies, by the selector in BH. 03h: the 8x8 font's glyphs
// 00h-7Fh, 8 bytes each; 04h: its glyphs 80h-FFh; 06h: the 8x16 font. False for a selector
// this BIOS does not serve.
bool VideoBiosFontAddress(uint8_t selector, uint16_t& segment, uint16_t& offset);

// Teletype output (function 0Eh). CR, LF, BS and BEL act as controls; other bytes are
// drawn at the cursor, which advances and wraps, and the screen scrolls up one text row
// at the bottom. In text mode `colour` is the attribute for the new cell; in mode 13h it
// is the glyph's foreground colour over background 0, in 8x8 cells of 40 x 25.
void VideoBiosTeletype(Machine& machine, uint8_t character, uint8_t colour);

// Moves the cursor and tells the CRT controller (the lines the beam has passed show it where
// it was).
void VideoBiosSetCursor(Machine& machine, uint8_t row, uint8_t column);

// Those two on the one machine, for tests.
void VideoBiosTeletype(uint8_t character, uint8_t colour);
void VideoBiosSetCursor(uint8_t row, uint8_t column);

// The attribute byte of the text cell under the cursor.
uint8_t VideoBiosAttributeAtCursor(const VideoBiosState& bios, const uint8_t* memory);
