// font_sheet: draws all 256 glyphs of a glyph table, with their codes, as a PNG.
//
//   font_sheet --builtin rom|rom8x8|demo --output FILE.png [--scale N]
//   font_sheet --input TABLE.bin --output FILE.png [--scale N]
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "fontdemo/fontdemo.h"
#include "host/capture/png_file.h"
#include "host/run/glyph_table_file.h"
#include "host/shared/exit_status.h"
#include "pc/model/emulated_pc.h"
#include "tools/font_sheet_image.h"
#include "tools/font_sheet_layout.h"

namespace {

constexpr const char* kName = "font_sheet";

// Hands the status back so that main can report and leave in one return statement.
int Fail(const std::string& message, int status) {
  std::fprintf(stderr, "%s: %s\n", kName, message.c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Draws the 256 glyphs of a glyph table (8x16: 4096 bytes, or the built-in 8x8 ROM font; bit 7 "
      "the leftmost pixel) as a PNG sheet of 16 x 16 cells, each with its code in hex.",
      kName};
  app.get_formatter()->column_width(40);
  std::string builtin, input, output;
  int scale = font_sheet::kDefaultScale;
  CLI::Option* builtin_option =
      app.add_option("--builtin", builtin,
                     "A table built into the programs: rom (the adapter's 8x16 ROM font), rom8x8 (its 8x8 font "
                     "of the 200-line graphics modes) or demo (DemoFont)")
          ->check(CLI::IsMember({"rom", "rom8x8", "demo"}))
          ->type_name("NAME");
  // Giving both sources is a parse error through excludes; giving neither passes the parser and is
  // caught in the chain below.
  app.add_option("--input", input, "A 4096-byte 8x16 glyph table file")->type_name("FILE")->excludes(builtin_option);
  app.add_option("--output", output, "The PNG file to write")->type_name("FILE.png")->required();
  app.add_option("--scale", scale, "Pixels per glyph pixel")
      ->capture_default_str()
      ->check(CLI::Range(1, font_sheet::kMaxScale))
      ->type_name("N");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // CallForHelp derives from ParseError, so it has to be caught first; otherwise a request for
    // help would be reported as a usage error.
    std::printf("%s", app.help().c_str());
    return 0;
  } catch (const CLI::ParseError& e) {
    return Fail(e.what(), kExitUsage);
  }

  std::string error;
  GlyphTable file_table{};
  // Points at the file table before it is filled. ReadGlyphTableFile writes into that same object,
  // so the file case needs no assignment of its own, and file_table must live until the sheet is
  // rendered.
  const uint8_t* glyphs = file_table.bytes;
  int glyph_rows = 16;
  if (builtin == "rom") {
    glyphs = kBuiltInRomFont.bytes;
  } else if (builtin == "rom8x8") {
    glyphs = kBuiltInRomFont8x8.bytes;
    // The row count is also the distance in bytes between glyphs, so it must change together with
    // the pointer: glyph 65 starts at byte 520 here, but at 1040 in a 16-row table.
    glyph_rows = 8;
  } else if (builtin == "demo") {
    glyphs = DemoFont.bytes;
  } else if (input.empty()) {
    return Fail("give the table with --builtin rom|rom8x8|demo or --input FILE", kExitUsage);
  } else if (!ReadGlyphTableFile(input, file_table, error)) {
    return Fail(error, kExitUsage);
  }
  // A failed write gets its own exit status, so a script can tell it from bad arguments or an
  // unreadable table.
  if (!WriteIndexedPng(output, RenderFontSheet(glyphs, glyph_rows, scale), error)) {
    return Fail(error, kExitOutputFailed);
  }
  return 0;
}
