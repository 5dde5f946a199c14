/*
 * Compares captured pictures with what the ROM fonts and the scene palettes say they should show.
 * The text checks rebuild each expected pixel from the glyph bits and count the differences, so a
 * broken screen gives one failure instead of thousands. The palette checks share one loop that
 * differs only in the colour function passed in. The last function works on the refresh trace
 * instead, going back from a refresh to the mode switch before it.
 */
#include "tests/support/scene_checks.h"

#include <gtest/gtest.h>

#include <cstring>

#include "pc/model/machine.h"
#include "pc/model/vga.h"
#include "tests/support/scene_palettes.h"

void ExpectCreditOnTextScreen(const IndexedImage& image) {
  // The loops below index pixels by these sizes, so a wrong size must end the check here. It ends
  // this function only; the calling test runs on.
  ASSERT_EQ(image.width, 720);
  ASSERT_EQ(image.height, 400);
  constexpr uint8_t kInk = 7, kPaper = 0;  // attribute 07h
  const size_t length = std::strlen(kCreditLine);
  int wrong_pixels = 0;
  for (int cell = 0; cell < 80; ++cell) {
    // Cells past the credit are expected to be blanks, so leftover text in the row counts as
    // wrong.
    const uint8_t code = cell < static_cast<int>(length) ? static_cast<uint8_t>(kCreditLine[cell]) : ' ';
    for (int row = 0; row < 16; ++row) {
      // A glyph is 16 bytes, one a row: 'A' (65) starts at byte 1040.
      const uint8_t bits = kBuiltInRomFont.bytes[code * 16 + row];
      for (int column = 0; column < 9; ++column) {
        // Bit 80h is the leftmost dot. Glyphs are 8 dots wide in a 9-dot cell, so the ninth must
        // be paper.
        const bool ink = column < 8 && (bits & (0x80 >> column)) != 0;
        wrong_pixels += image.pixels[row * 720 + cell * 9 + column] != (ink ? kInk : kPaper) ? 1 : 0;
      }
    }
  }
  EXPECT_EQ(wrong_pixels, 0) << "the first text row does not show the credit";
  EXPECT_EQ(PaletteColor(image, kInk), (Rgb{42, 42, 42}));
  EXPECT_EQ(PaletteColor(image, kPaper), (Rgb{0, 0, 0}));
  EXPECT_EQ(PaletteColor(image, 63), (Rgb{63, 63, 63}));
}

void ExpectBiosTextInGraphicsMode(const IndexedImage& image, int row, int column, const std::string& text,
                                  uint8_t colour) {
  ASSERT_EQ(image.width, 320);
  ASSERT_EQ(image.height, 200);
  int wrong_pixels = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const int left = (column + static_cast<int>(i)) * 8, top = row * 8;
    for (int y = 0; y < 8; ++y) {
      // The cast keeps characters above 127 from giving a negative index.
      const uint8_t bits = kBuiltInRomFont8x8.bytes[static_cast<uint8_t>(text[i]) * 8 + y];
      for (int x = 0; x < 8; ++x) {
        const uint8_t expected = (bits & (0x80 >> x)) != 0 ? colour : 0;
        wrong_pixels += image.pixels[(top + y) * 320 + left + x] != expected ? 1 : 0;
      }
    }
  }
  EXPECT_EQ(wrong_pixels, 0) << "the screen does not show \"" << text << "\" at row " << row << ", column " << column;
}

namespace {

// Reports the first wrong entry and how many there are, rather than one line each.
void ExpectScenePalette(const IndexedImage& image, Rgb (*shown)(int), const char* scene) {
  int wrong = 0, first_wrong = -1;
  for (int i = 0; i <= 254; ++i) {
    if (!IsSceneEntry(i) || PaletteColor(image, i) == shown(i)) continue;
    if (wrong++ == 0) first_wrong = i;
  }
  // The message is built only on failure, so first_wrong is never used as an index while it is -1.
  EXPECT_EQ(wrong, 0) << "not the " << scene << " palette: entry " << first_wrong << " is "
                      << PaletteColor(image, first_wrong) << " instead of " << shown(first_wrong);
}

}  // namespace

void ExpectTitlePalette(const IndexedImage& image) { ExpectScenePalette(image, ShownTitleColor, "title"); }

void ExpectGreetingsPalette(const IndexedImage& image) { ExpectScenePalette(image, ShownGreetingsColor, "greetings"); }

uint64_t TextModeSwitchTime(const IntroRun& run, uint64_t after_ns) {
  const VgaTiming& timing = kTiming80x25;
  const uint64_t dots = static_cast<uint64_t>(kActiveLines) * timing.horizontal_total_dots;
  // Dots times 1000000 over kHz gives nanoseconds, rounded up: one dot at 1000 kHz takes 1000 ns.
  const uint64_t active_ns = (dots * 1000000 + timing.dot_clock_khz - 1) / timing.dot_clock_khz;
  for (const TraceEntry& e : run.trace) {
    if (e.time_ns > after_ns && e.mode == 0x03) return e.time_ns - active_ns;
  }
  return 0;
}
