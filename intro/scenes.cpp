// Scene composition. The order of the random draws is part of the picture: every noise
// pattern of the run comes from one sequence that is never reset.
#include "intro/scenes.h"

#include "intro/intro.h"
#include "intro/intro_costs.h"
#include "palette/palette.h"

uint32_t RandomSeed;

namespace {

constexpr uint8_t kReliefColor = 64;   // text height in HeightMap
constexpr uint8_t kCaptionColor = 63;  // captions and lines in the bands
constexpr uint16_t kHeightNoise = 20;
constexpr uint16_t kBandNoise = 30;

// Every zero byte from offset `first` to `last` (both included) gets RandomBelow(n);
// other bytes draw no number.
void NoiseFill(Surface surface, uint16_t first, uint16_t last, uint16_t n) {
  PC_ROUTINE_COST(PeekByte, kNoiseFillRead);
  PC_ROUTINE_COST(PokeByte, kNoiseFillStore);
  for (uint16_t offset = first;; ++offset) {
    if (PeekByte(surface, offset) == 0) PokeByte(surface, offset, static_cast<uint8_t>(RandomBelow(n)));
    if (offset == last) break;
  }
}

void DrawBandLines() {
  HorizontalLine(0, 319, 161, kCaptionColor, FrameBuffer);
  HorizontalLine(0, 319, 24, kCaptionColor, FrameBuffer);
}

void SmoothBands() {
  SmoothRun(320, 7680, FrameBuffer);     // rows 1..24
  SmoothRun(51200, 12480, FrameBuffer);  // rows 160..198
}

void SmoothRelief() {
  SmoothRun(320, 51200, HeightMap);  // rows 1..160, twice
  SmoothRun(320, 51200, HeightMap);
}

}  // namespace

uint16_t RandomBelow(uint16_t n) {
  RandomSeed = RandomSeed * 134775813u + 1u;
  return static_cast<uint16_t>((static_cast<uint64_t>(RandomSeed) * n) >> 32);
}

void SetTitleRamps() {
  for (int i = 1; i <= 64; ++i) SetColor(static_cast<uint8_t>(i), 0, static_cast<uint8_t>(i % 64), 0);
  // Written as 64..127; the DAC keeps the low 6 bits, so the ramp shows 0..63.
  for (int i = 128; i <= 255; ++i) {
    SetColor(static_cast<uint8_t>(i), static_cast<uint8_t>(i / 2), static_cast<uint8_t>(i / 2), 0);
  }
}

void ComposeTitleScene() {
  ClearSurface(HeightMap, 0);
  ClearSurface(FrameBuffer, 0);
  DrawText(60, 20, kReliefColor, 5, 5, Text("Pralk"), HeightMap);
  DrawText(20, 90, kReliefColor, 3, 3, Text("and Veltrix"), HeightMap);
  DrawText(120, 140, kReliefColor, 1, 1, Text("\xFE diskmag \xFE"), HeightMap);
  NoiseFill(HeightMap, 8000, 51200, kHeightNoise);
  SmoothRelief();
  DrawText(10, 5, kCaptionColor, 1, 1, Text("Veskaron diskmag project"), FrameBuffer);
  DrawText(10, 170, kCaptionColor, 1, 1, Text("Intro coded by Morrbek"), FrameBuffer);
  DrawBandLines();
  NoiseFill(FrameBuffer, 320, 8000, kBandNoise);
  NoiseFill(FrameBuffer, 51200, 63640, kBandNoise);
  SmoothBands();
  SetColor(0, 0, 0, 0);
  SetTitleRamps();
}

void PrepareGreetingsPalette() {
  for (int c = 1; c <= 64; ++c) {
    SavedPalette[c] = {static_cast<uint8_t>(c % 64), static_cast<uint8_t>(c % 64), 0};
  }
  for (int c = 128; c <= 255; ++c) SavedPalette[c] = {0, static_cast<uint8_t>(c / 2), 0};
}

// The bands get their noise first, on the cleared surface, and the captions go over it.
void ComposeGreetingsScene() {
  ClearSurface(HeightMap, 0);
  ClearSurface(FrameBuffer, 0);
  NoiseFill(FrameBuffer, 320, 8000, kBandNoise);
  NoiseFill(FrameBuffer, 51200, 63640, kBandNoise);
  DrawText(10, 5, kCaptionColor, 1, 1, Text("Greetz flyes to:         "), FrameBuffer);
  DrawText(10, 170, kCaptionColor, 1, 1, Text("sorry if I forgot somebody =("), FrameBuffer);
  DrawBandLines();
  SmoothBands();
  DrawText(20, 30, kReliefColor, 2, 2, Text("Q-ZOL KWV FYB ZMP"), HeightMap);
  DrawText(20, 60, kReliefColor, 2, 2, Text("JXO WUD YKC XNE QA"), HeightMap);
  DrawText(20, 90, kReliefColor, 2, 2, Text("ZOV KYP LUMBRAX"), HeightMap);
  DrawText(20, 120, kReliefColor, 2, 2, Text("QUARVELLO OXJ"), HeightMap);
  NoiseFill(HeightMap, 8000, 52800, kHeightNoise);
  SmoothRelief();
}
