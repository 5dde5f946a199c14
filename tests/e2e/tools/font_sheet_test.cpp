// The font_sheet tool: its sheets show every glyph bit and every code where the layout puts
// them, and it refuses bad input with one line on stderr and no output file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fontdemo/fontdemo.h"
#include "host/capture/png_file.h"
#include "pc/model/machine.h"
#include "tests/support/run_process.h"
#include "tools/font_sheet_layout.h"

namespace {

namespace fs = std::filesystem;
using font_sheet::Layout;

// Takes the options by value because the binary's path has to go in front of them; the caller's
// list, such as a case's `args`, stays as it was.
ProcessResult RunSheet(std::vector<std::string> args) {
  args.insert(args.begin(), FONT_SHEET_BINARY);
  return RunProcess(args);
}

// Binary mode keeps the bytes and the file's size exact, which the 4095, 4096 and 4097 byte tables
// below depend on. An empty vector leaves an empty file.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Checks every glyph box and label of the sheet against the table; reports the first few
// wrong pixels only.
void ExpectSheetShows(const IndexedImage& sheet, const uint8_t* glyphs, int glyph_rows, int scale) {
  const Layout layout{scale, glyph_rows};
  // The size comes first because `at` indexes the pixels without a bounds check. A failed ASSERT
  // leaves only this function, so the caller goes on to its next case.
  ASSERT_EQ(sheet.width, layout.Width());
  ASSERT_EQ(sheet.height, layout.Height());
  const auto at = [&](int x, int y) { return sheet.pixels[static_cast<size_t>(y) * sheet.width + x]; };
  int wrong = 0;
  // `wrong` counts each bad pixel but only the first five are printed, so a shifted sheet does not
  // flood the log. The braces in `int{...}` print a colour as a number, not as a character.
  const auto expect = [&](int code, int x, int y, uint8_t colour, const char* what) {
    if (at(x, y) != colour && ++wrong <= 5) {
      ADD_FAILURE() << what << " of code " << code << " at (" << x << ", " << y << "): " << int{at(x, y)}
                    << " instead of " << int{colour};
    }
  };
  for (int code = 0; code < 256; ++code) {
    for (int row = 0; row < glyph_rows * scale; ++row) {
      for (int column = 0; column < 8 * scale; ++column) {
        // A glyph is `glyph_rows` bytes, one per row, with the leftmost pixel in the top bit;
        // dividing by `scale` maps an enlarged pixel back to its bit. With 16 rows at scale 2,
        // code 65, row 5, column 3 reads byte 65 * 16 + 2 = 1042 and tests 0x80 >> 1 = 0x40.
        const bool ink = (glyphs[code * glyph_rows + row / scale] & (0x80 >> (column / scale))) != 0;
        expect(code, layout.GlyphLeft(code) + column, layout.GlyphTop(code) + row,
               ink ? font_sheet::kInk : font_sheet::kGlyphBox, "glyph");
      }
    }
    // The label is the code in hex, high digit first: 0x4A gives 4 and 10.
    const int digits[2] = {code >> 4, code & 15};
    for (int row = 0; row < font_sheet::kLabelHeight; ++row) {
      for (int column = 0; column < font_sheet::kLabelWidth; ++column) {
        const int dot_x = column / font_sheet::kDigitDot, dot_y = row / font_sheet::kDigitDot;
        // Each digit is three dots wide with bit 4 leftmost, and dot column 3 is the blank between
        // the two. Dot column 5 is in the second digit (5 / 4 = 1) and tests 4 >> 1 = 2, its
        // middle dot.
        const bool dot = dot_x != 3 && (font_sheet::kHexDigitRows[digits[dot_x / 4]][dot_y] & (4 >> (dot_x % 4))) != 0;
        expect(code, layout.LabelLeft(code) + column, layout.LabelTop(code) + row,
               dot ? font_sheet::kLabel : font_sheet::kPaper, "label");
      }
    }
    // One pixel of each line is sampled, just left of and just above the cell's corner. For code 0
    // this needs the layout to leave at least a pixel before the first cell.
    expect(code, layout.CellLeft(code) - 1, layout.CellTop(code), font_sheet::kGridLine, "grid line");
    expect(code, layout.CellLeft(code), layout.CellTop(code) - 1, font_sheet::kGridLine, "grid line");
  }
  // Fails with the full count, including the pixels past the five printed.
  EXPECT_EQ(wrong, 0);
}

TEST(FontSheetTest, SheetsShowEveryGlyphAndCodeOfTheTable) {
  const std::string dir = MakeTempDir("font-sheet");
  // The fixed seed gives the same table on every run, so a failure can be repeated. 4096 bytes are
  // 256 codes of 16 rows.
  std::mt19937 generator(5);
  std::vector<uint8_t> random_table(4096);
  for (uint8_t& b : random_table) b = static_cast<uint8_t>(generator());
  WriteFile(dir + "/random.bin", random_table);

  struct Case {
    const char* name;
    std::vector<std::string> source;
    // Not owned: for the table file it points into `random_table`, which must not be resized while
    // the cases run.
    const uint8_t* glyphs;
    int glyph_rows;
    int scale;  // 0: the default
  };
  // The tool is never told the glyph height, so `glyph_rows` is what it has to work out from the
  // table: 8 for the 8x8 font, 16 for the others.
  const Case cases[] = {
      {"ROM font", {"--builtin", "rom"}, kBuiltInRomFont.bytes, 16, 0},
      {"8x8 ROM font", {"--builtin", "rom8x8"}, kBuiltInRomFont8x8.bytes, 8, 0},
      {"DemoFont at scale 1", {"--builtin", "demo"}, DemoFont.bytes, 16, 1},
      {"DemoFont at scale 4", {"--builtin", "demo"}, DemoFont.bytes, 16, 4},
      {"a table file", {"--input", dir + "/random.bin"}, random_table.data(), 16, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.source;
    args.insert(args.end(), {"--output", dir + "/sheet.png"});
    // Scale 0 leaves the option out, so the tool's own default is checked against `kDefaultScale`.
    if (c.scale != 0) args.insert(args.end(), {"--scale", std::to_string(c.scale)});
    const ProcessResult run = RunSheet(args);
    // Every case writes the same sheet.png, so a failed run must stop the test here, or the sheet
    // of the case before could be read in its place.
    ASSERT_EQ(run.exit_status, 0) << run.err;
    IndexedImage sheet;
    std::string error;
    ASSERT_TRUE(ReadIndexedPng(dir + "/sheet.png", sheet, error)) << error;
    ExpectSheetShows(sheet, c.glyphs, c.glyph_rows, c.scale != 0 ? c.scale : font_sheet::kDefaultScale);
  }
}

TEST(FontSheetTest, BadInputIsRefusedWithOneLineAndNoFile) {
  const std::string dir = MakeTempDir("font-sheet-bad");
  WriteFile(dir + "/short.bin", std::vector<uint8_t>(4095, 0x55));
  WriteFile(dir + "/long.bin", std::vector<uint8_t>(4097, 0x55));
  WriteFile(dir + "/empty.bin", {});
  // The right size, so the "two tables" case can be refused only for naming both.
  WriteFile(dir + "/good.bin", std::vector<uint8_t>(4096, 0x55));
  const std::string output = dir + "/sheet.png";

  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string written;  // the file that must not appear
  };
  // The sizes sit one byte either side of 4096, and each other case has a single thing wrong.
  const Case cases[] = {
      {"4095 bytes", {"--input", dir + "/short.bin", "--output", output}, output},
      {"4097 bytes", {"--input", dir + "/long.bin", "--output", output}, output},
      {"an empty file", {"--input", dir + "/empty.bin", "--output", output}, output},
      {"a missing file", {"--input", dir + "/missing.bin", "--output", output}, output},
      {"a directory", {"--input", dir, "--output", output}, output},
      {"an unwritable output",
       {"--builtin", "rom", "--output", dir + "/no/such/dir/sheet.png"},
       dir + "/no/such/dir/sheet.png"},
      {"no table named", {"--output", output}, output},
      {"an unknown built-in table", {"--builtin", "bold", "--output", output}, output},
      {"two tables", {"--builtin", "rom", "--input", dir + "/good.bin", "--output", output}, output},
      {"scale 0", {"--builtin", "rom", "--output", output, "--scale", "0"}, output},
      {"no output", {"--builtin", "rom"}, output},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult run = RunSheet(c.args);
    EXPECT_NE(run.exit_status, 0);
    // One newline and the tool's name at the very start together mean that nothing else was
    // printed before the message.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.rfind("font_sheet: ", 0), 0u) << run.err;
    EXPECT_FALSE(fs::exists(c.written));
    // A refusal must not leave a half-written sheet under the temporary name either.
    EXPECT_FALSE(fs::exists(c.written + ".partial"));
  }
}

}  // namespace
