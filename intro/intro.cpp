// The intro's main sequence: start-up, the scene cycle until Esc is held, the fade-out and
// the credit line on the text screen.
#include "intro/intro.h"

#include "intro/bump_renderer.h"
#include "intro/intro_costs.h"
#include "intro/scenes.h"
#include "palette/palette.h"

Surface HeightMap;
Surface FrameBuffer;
uint8_t FadeInFlag;

namespace {

constexpr uint16_t kSurfaceBytes = 64000;
constexpr uint16_t kKeyboardData = 0x60;
constexpr uint8_t kEscapePressed = 0x01;
constexpr uint16_t kLastSceneFrame = 200;   // a pass ends once the count passes this
constexpr uint16_t kFadeInFrames = 64;      // frames 1..63 fade in
constexpr uint16_t kLastFadeOutFrame = 63;  // the fade-out runs frame counts 2..64

uint8_t PaletteIndex;
uint8_t Red, Green, Blue;

bool EscapeHeld() {
  PC_ROUTINE_COST(In, kEscapeHeldRead);
  return In(kKeyboardData) == kEscapePressed;
}

// One step of every entry, all 256 of them, towards SavedPalette; no retrace wait.
void FadeInStep() {
  for (int c = 0; c <= 255; ++c) {
    PaletteIndex = static_cast<uint8_t>(c);
    GetColor(PaletteIndex, Red, Green, Blue);
    if (Red < SavedPalette[c].red) ++Red;
    if (Green < SavedPalette[c].green) ++Green;
    if (Blue < SavedPalette[c].blue) ++Blue;
    SetColor(PaletteIndex, Red, Green, Blue);
  }
}

// One step of every entry, all 256 of them, towards black; no retrace wait.
void FadeOutStep() {
  for (int c = 0; c <= 255; ++c) {
    PaletteIndex = static_cast<uint8_t>(c);
    GetColor(PaletteIndex, Red, Green, Blue);
    if (Red > 0) --Red;
    if (Green > 0) --Green;
    if (Blue > 0) --Blue;
    SetColor(PaletteIndex, Red, Green, Blue);
  }
}

void ShowFrame() {
  CopySurface(FrameBuffer, Screen);
  FillRun(8000, 10880, FrameBuffer, 0);  // rows 25..160, which the next frame lights anew
}

// A frame count past 200 ends the pass and resets the count; the port is not read then.
// Otherwise the pass ends when the port reads Esc held. True when it ended by count.
bool SceneEnded() {
  if (FrameCounter > kLastSceneFrame) {
    FrameCounter = 0;
    return true;
  }
  return EscapeHeld();
}

void RunTitlePass() {
  ComposeTitleScene();
  if (FadeInFlag == 1) {
    SavePalette();  // the title palette becomes the fade-in target
    BlackOutPalette();
  }
  do {
    RenderBumpFrame();
    if (FadeInFlag == 1) {
      if (FrameCounter < kFadeInFrames) {
        FadeInStep();
      } else {
        FadeInFlag = 0;
      }
    }
    ShowFrame();
  } while (!SceneEnded());
}

void RunGreetingsPass() {
  SavePalette();
  SetColor(0, 63, 63, 63);  // the white flash while the greetings are composed
  PrepareGreetingsPalette();
  ComposeGreetingsScene();
  CopySurface(FrameBuffer, Screen);
  RestorePalette();
  do {
    RenderBumpFrame();
    ShowFrame();
  } while (!SceneEnded());
}

void FadeOutAndShowCredit() {
  ReadKey();  // normally the Esc press that ended the cycle, queued by the BIOS
  FrameCounter = 1;
  do {
    RenderBumpFrame();
    FadeOutStep();
    ShowFrame();
  } while (FrameCounter <= kLastFadeOutFrame);
  FreeSurfaces();
  SetVideoMode(0x03);
  SavePalette();  // the text mode's own colours become the credit's fade-in target
  BlackOutPalette();
  WriteText(Text("Pralk and Veltrix intro coded by Morrbek // VKR"));
  WriteLineEnd();
  FadeToSaved();
}

}  // namespace

void AllocateSurfaces() {
  HeightMap = HeapAllocate(kSurfaceBytes, Text("AllocateSurfaces"));
  FrameBuffer = HeapAllocate(kSurfaceBytes, Text("AllocateSurfaces"));
}

void FreeSurfaces() {
  HeapFree(HeightMap, kSurfaceBytes, Text("FreeSurfaces"));
  HeapFree(FrameBuffer, kSurfaceBytes, Text("FreeSurfaces"));
}

void IntroMain() {
  FadeToBlack();
  SetVideoMode(0x13);
  LightX = 160;
  LightY = 100;
  BuildLightPath();
  AllocateSurfaces();
  UseRomFont();
  PathIndex = 0;
  FadeInFlag = 1;
  for (;;) {
    RunTitlePass();
    if (EscapeHeld()) break;
    RunGreetingsPass();
    if (!EscapeHeld()) SetColor(0, 63, 63, 63);  // the flash lasts until the title is composed
    if (EscapeHeld()) break;
  }
  FadeOutAndShowCredit();
  ExitProgram(0);
}
