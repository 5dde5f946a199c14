// The drawing module: 320x200 byte-per-pixel surfaces, their primitives, and bitmap text.
#pragma once

#include "pc/pc.h"

// A surface is named by the segment whose offset 0 holds its first byte: 64000 bytes,
// pixel (x, y) at offset y * 320 + x.
typedef uint16_t Surface;

constexpr Surface Screen = 0xA000;  // VGA memory in mode 13h

void SetVideoMode(uint8_t mode);
void PutPixel(int16_t x, int16_t y, uint8_t color, Surface surface);
void ClearSurface(Surface surface, uint8_t color);
void CopySurface(Surface source, Surface destination);
void SmoothRun(uint16_t start, uint16_t count, Surface surface);
void HorizontalLine(int16_t x1, int16_t x2, int16_t y, uint8_t color, Surface surface);

// The glyph table pointer: 256 glyphs x 16 rows at FontSegment:FontOffset.
extern uint16_t FontSegment;
extern uint16_t FontOffset;

void UseRomFont();
void DrawText(int16_t x, int16_t y, uint8_t color, uint8_t scaleX, uint8_t scaleY, Text text, Surface surface);
