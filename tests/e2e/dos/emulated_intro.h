// The intro on the emulated PC, in this process, with a given ROM font: every frame it draws
// in its scene passes, and its text screen at the end.
#pragma once

#include <cstdint>
#include <vector>

#include "host/capture/png_file.h"
#include "pc/model/vga.h"

// A picture that one CopySurface to Screen left, as the display showed it whole: pixels and
// the DAC of that refresh (6 bits). The first one is the picture before any copy, the screen
// the mode set cleared.
struct DrawnFrame {
  int pass = 0;                 // 0 the first title pass, 1 the first greetings pass, 2 the next title pass, ...
  uint16_t frame_count = 0;     // its place in its pass, from 1; 0 the cleared screen before the first
                                // pass (a pass begins where the palette turns to its scene's)
  std::vector<uint8_t> pixels;  // 320 x 200
  std::vector<uint8_t> dac;     // 256 x 3
};

// The emulated CPU's speed for the frames below, as DOSBox's cycles=fixed 20000 with no bus
// time: each frame lasts more than two refreshes there.
constexpr uint32_t kSamplingCyclesPerMs = 20000;

// Runs the intro until `passes` scene passes are complete.
std::vector<DrawnFrame> EmulatedIntroFrames(const uint8_t* rom_font_8x16, int passes);

// Runs the intro with Esc held from the start to its end; the text screen it leaves and its
// exit code.
Frame EmulatedIntroFinalScreen(const uint8_t* rom_font_8x16, int& exit_code);

// Pixels and palette of a captured picture equal the frame's; a palette component of the
// capture must be a 6-bit DAC value widened as the VGA does, (v << 2) | (v >> 4).
bool SamePicture(const IndexedImage& capture, const DrawnFrame& frame);
