// The geometry and colours of a font sheet: 16 x 16 cells, cell c at column c % 16 and row
// c / 16, each with the code in hex above the glyph. Shared by the tool and its tests.
#pragma once

#include <cstdint>

namespace font_sheet {

// Palette indexes of the sheet.
constexpr uint8_t kPaper = 0;
constexpr uint8_t kGridLine = 1;
constexpr uint8_t kGlyphBox = 2;  // the 8 x 16 (or 8 x 8) area of the glyph, so blank glyphs show
constexpr uint8_t kLabel = 3;
constexpr uint8_t kInk = 4;
constexpr uint8_t kColours[5][3] = {
    {250, 250, 246},  // paper: off-white
    {196, 202, 214},  // grid lines: light blue-grey
    {226, 233, 244},  // glyph box: pale blue
    {70, 96, 150},    // labels: slate blue
    {16, 16, 24},     // ink: near black
};

// The label digits: 3 x 5 dots, bit 2 of a row the leftmost dot.
constexpr uint8_t kHexDigitRows[16][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7},  // 0 1 2 3
    {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 2, 2, 2},  // 4 5 6 7
    {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {2, 5, 7, 5, 5}, {6, 5, 6, 5, 6},  // 8 9 A B
    {3, 4, 4, 4, 3}, {6, 5, 5, 5, 6}, {7, 4, 6, 4, 7}, {7, 4, 6, 4, 4},  // C D E F
};
constexpr int kDigitDot = 2;                // pixels per label dot
constexpr int kLabelWidth = 7 * kDigitDot;  // two digits and a one-dot gap
constexpr int kLabelHeight = 5 * kDigitDot;
constexpr int kPadding = 4;

constexpr int kDefaultScale = 3;
constexpr int kMaxScale = 8;

struct Layout {
  int scale;
  int glyph_rows = 16;  // 8 for a table of 8x8 glyphs

  constexpr int GlyphWidth() const { return 8 * scale; }
  constexpr int GlyphHeight() const { return glyph_rows * scale; }
  constexpr int InnerWidth() const { return GlyphWidth() > kLabelWidth ? GlyphWidth() : kLabelWidth; }
  constexpr int CellWidth() const { return kPadding + InnerWidth() + kPadding; }
  constexpr int CellHeight() const { return kPadding + kLabelHeight + kPadding + GlyphHeight() + kPadding; }
  // One-pixel grid lines between the cells and around the sheet.
  constexpr int Width() const { return 16 * (CellWidth() + 1) + 1; }
  constexpr int Height() const { return 16 * (CellHeight() + 1) + 1; }
  constexpr int CellLeft(int code) const { return 1 + (code % 16) * (CellWidth() + 1); }
  constexpr int CellTop(int code) const { return 1 + (code / 16) * (CellHeight() + 1); }
  constexpr int LabelLeft(int code) const { return CellLeft(code) + kPadding + (InnerWidth() - kLabelWidth) / 2; }
  constexpr int LabelTop(int code) const { return CellTop(code) + kPadding; }
  constexpr int GlyphLeft(int code) const { return CellLeft(code) + kPadding + (InnerWidth() - GlyphWidth()) / 2; }
  constexpr int GlyphTop(int code) const { return LabelTop(code) + kLabelHeight + kPadding; }
};

}  // namespace font_sheet
