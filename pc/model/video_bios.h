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

extern VideoBiosState g_video_bios;

// Function 00h. Bit 7 of the mode keeps video memory as it is.
void VideoBiosSetMode(uint8_t mode);

// Teletype output (function 0Eh) in text mode with the given attribute for new cells:
// CR, LF, BS and BEL act as controls, the screen scrolls up at the bottom.
void VideoBiosTeletype(uint8_t character, uint8_t attribute);

// Moves the cursor and tells the CRT controller.
void VideoBiosSetCursor(uint8_t row, uint8_t column);

// The attribute byte of the text cell under the cursor.
uint8_t VideoBiosAttributeAtCursor();
