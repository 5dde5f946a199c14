// The palette module: the VGA DAC through its ports, retrace waits, SavedPalette and fades.
#pragma once

#include "pc/pc.h"

struct PaletteEntry {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
};

// Entries 0..254 belong to the whole-table operations; entry 255 is left to the callers.
extern PaletteEntry SavedPalette[256];

void WaitRetrace();
void SetColor(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void GetColor(uint8_t index, uint8_t& red, uint8_t& green, uint8_t& blue);
void BlackOutPalette();
void SavePalette();
void RestorePalette();
void FadeToBlack();
void FadeToSaved();
