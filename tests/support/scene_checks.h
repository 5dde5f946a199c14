// Checks on captured pictures that several scenario tests share.
#pragma once

#include <cstdint>
#include <string>

#include "harness/credit_line.h"
#include "host/capture/png_file.h"
#include "tests/support/intro_run.h"

// The text screen at the end: the credit in light grey on black in the first row, and the
// text mode's own colours faded in.
void ExpectCreditOnTextScreen(const IndexedImage& image);

// Text the video BIOS drew on the mode 13h screen: the 8x8 ROM glyphs of `text` in cells
// (row, column) onwards, in `colour` over background 0.
void ExpectBiosTextInGraphicsMode(const IndexedImage& image, int row, int column, const std::string& text,
                                  uint8_t colour);

// Entries 0..64 and 128..254 as a scene shows them (255 differs between the scenes).
void ExpectTitlePalette(const IndexedImage& image);
void ExpectGreetingsPalette(const IndexedImage& image);

// When the adapter was switched to text mode, from the first text-mode refresh after
// `after_ns`: a mode set restarts the display at line 0 and the refresh comes after the
// 400 active lines. 0 when there is none.
uint64_t TextModeSwitchTime(const IntroRun& run, uint64_t after_ns);
