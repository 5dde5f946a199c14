// The font sheet picture: grid, labels and glyphs, laid out as font_sheet_layout.h says.
#include "tools/font_sheet_image.h"

#include "tools/font_sheet_layout.h"

namespace {

using font_sheet::Layout;

// Does no clipping: the caller must keep the rectangle inside the image. A zero width or height
// draws nothing.
void FillRect(IndexedImage& image, int left, int top, int width, int height, uint8_t colour) {
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) image.pixels[static_cast<size_t>(y) * image.width + x] = colour;
  }
}

void DrawDigit(IndexedImage& image, int left, int top, int digit) {
  for (int row = 0; row < 5; ++row) {
    for (int column = 0; column < 3; ++column) {
      // Bit 2 is the leftmost dot, so the mask runs 4, 2, 1; a row value of 6 lights the left and
      // middle dots. The digit must be 0 to 15.
      if ((font_sheet::kHexDigitRows[digit][row] & (4 >> column)) == 0) continue;
      FillRect(image, left + column * font_sheet::kDigitDot, top + row * font_sheet::kDigitDot, font_sheet::kDigitDot,
               font_sheet::kDigitDot, font_sheet::kLabel);
    }
  }
}

}  // namespace

IndexedImage RenderFontSheet(const uint8_t* glyphs, int glyph_rows, int scale) {
  const Layout layout{scale, glyph_rows};
  IndexedImage image;
  image.width = layout.Width();
  image.height = layout.Height();
  // The whole sheet starts in the grid colour. Cells painted over it leave one-pixel gaps, which
  // are the grid lines, so no line is drawn separately.
  image.pixels.assign(static_cast<size_t>(image.width) * image.height, font_sheet::kGridLine);
  // 256 entries of three bytes; those after the first five stay black.
  image.palette.assign(768, 0);
  for (int i = 0; i < 5; ++i) {
    for (int c = 0; c < 3; ++c) image.palette[i * 3 + c] = font_sheet::kColours[i][c];
  }
  for (int code = 0; code < 256; ++code) {
    FillRect(image, layout.CellLeft(code), layout.CellTop(code), layout.CellWidth(), layout.CellHeight(),
             font_sheet::kPaper);
    DrawDigit(image, layout.LabelLeft(code), layout.LabelTop(code), code >> 4);
    // Four dots along: three for the first digit and one as a gap. Code 0x4A draws digit 4, then
    // digit 10.
    DrawDigit(image, layout.LabelLeft(code) + 4 * font_sheet::kDigitDot, layout.LabelTop(code), code & 15);
    const int left = layout.GlyphLeft(code), top = layout.GlyphTop(code);
    // The box must come before the ink, which would otherwise be covered.
    FillRect(image, left, top, layout.GlyphWidth(), layout.GlyphHeight(), font_sheet::kGlyphBox);
    for (int row = 0; row < glyph_rows; ++row) {
      for (int column = 0; column < 8; ++column) {
        // Bit 7 is the leftmost pixel; clear bits leave the box colour showing.
        if ((glyphs[code * glyph_rows + row] & (0x80 >> column)) == 0) continue;
        FillRect(image, left + column * scale, top + row * scale, scale, scale, font_sheet::kInk);
      }
    }
  }
  return image;
}
