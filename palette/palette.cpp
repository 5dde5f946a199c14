// DAC access entry by entry (the index is written before every entry, never relying on the
// DAC's own advance), over entries 0..254, and fades of 64 retrace-paced steps.
#include "palette/palette.h"

#include "palette/palette_costs.h"

PaletteEntry SavedPalette[256];

namespace {

constexpr uint16_t kDacReadIndex = 0x3C7;
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;
constexpr uint16_t kInputStatus1 = 0x3DA;
constexpr uint8_t kVerticalRetrace = 0x08;
constexpr uint8_t kLastTableEntry = 254;
constexpr int kFadeSteps = 64;

}  // namespace

// Returns at the start of a retrace: one already under way is let run out first.
void WaitRetrace() {
  PC_ROUTINE_COST(In, kWaitRetraceRead);
  while ((In(kInputStatus1) & kVerticalRetrace) != 0) {
  }
  while ((In(kInputStatus1) & kVerticalRetrace) == 0) {
  }
}

void SetColor(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  PC_ROUTINE_COST(Out, kSetColorWrite);
  Out(kDacWriteIndex, index);
  Out(kDacData, red);
  Out(kDacData, green);
  Out(kDacData, blue);
}

void GetColor(uint8_t index, uint8_t& red, uint8_t& green, uint8_t& blue) {
  PC_ROUTINE_COST(Out, kGetColorIndex);
  PC_ROUTINE_COST(In, kGetColorRead);
  Out(kDacReadIndex, index);
  red = In(kDacData);
  green = In(kDacData);
  blue = In(kDacData);
}

void BlackOutPalette() {
  for (int i = 0; i <= kLastTableEntry; ++i) SetColor(static_cast<uint8_t>(i), 0, 0, 0);
}

void SavePalette() {
  for (int i = 0; i <= kLastTableEntry; ++i) {
    GetColor(static_cast<uint8_t>(i), SavedPalette[i].red, SavedPalette[i].green, SavedPalette[i].blue);
  }
}

void RestorePalette() {
  for (int i = 0; i <= kLastTableEntry; ++i) {
    SetColor(static_cast<uint8_t>(i), SavedPalette[i].red, SavedPalette[i].green, SavedPalette[i].blue);
  }
}

// All 64 steps always run: the length never depends on the colours.
void FadeToBlack() {
  for (int step = 1; step <= kFadeSteps; ++step) {
    WaitRetrace();
    for (int i = 0; i <= kLastTableEntry; ++i) {
      uint8_t red, green, blue;
      GetColor(static_cast<uint8_t>(i), red, green, blue);
      if (red != 0) --red;
      if (green != 0) --green;
      if (blue != 0) --blue;
      SetColor(static_cast<uint8_t>(i), red, green, blue);
    }
  }
}

// Only ever raises: a component above its target climbs past 63, which the DAC keeps as 0,
// and on to the target, so 64 steps reach every target in 0..63 from any start.
void FadeToSaved() {
  for (int step = 1; step <= kFadeSteps; ++step) {
    WaitRetrace();
    for (int i = 0; i <= kLastTableEntry; ++i) {
      uint8_t red, green, blue;
      GetColor(static_cast<uint8_t>(i), red, green, blue);
      if (red != SavedPalette[i].red) ++red;
      if (green != SavedPalette[i].green) ++green;
      if (blue != SavedPalette[i].blue) ++blue;
      SetColor(static_cast<uint8_t>(i), red, green, blue);
    }
  }
}
