// font_sheet: draws all 256 glyphs of an 8x16 glyph table, with their codes, as a PNG.
//
//   font_sheet --builtin rom|demo --output FILE.png [--scale N]
//   font_sheet --input TABLE.bin --output FILE.png [--scale N]
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

#include "fontdemo/fontdemo.h"
#include "host/common/exit_status.h"
#include "host/common/glyph_table_file.h"
#include "host/capture/png_file.h"
#include "pc/model/machine.h"
#include "tools/font_sheet_image.h"
#include "tools/font_sheet_layout.h"

namespace {

constexpr const char* kName = "font_sheet";

int Fail(const std::string& message, int status) {
  std::fprintf(stderr, "%s: %s\n", kName, message.c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Draws the 256 glyphs of an 8x16 glyph table (4096 bytes, bit 7 the leftmost pixel) as a PNG "
               "sheet of 16 x 16 cells, each with its code in hex.",
               kName};
  app.get_formatter()->column_width(40);
  std::string builtin, input, output;
  int scale = font_sheet::kDefaultScale;
  CLI::Option* builtin_option = app.add_option("--builtin", builtin, "A table built into the programs: rom (the "
                                                                     "adapter's ROM font) or demo (DemoFont)")
                                    ->check(CLI::IsMember({"rom", "demo"}))
                                    ->type_name("NAME");
  app.add_option("--input", input, "A 4096-byte glyph table file")->type_name("FILE")->excludes(builtin_option);
  app.add_option("--output", output, "The PNG file to write")->type_name("FILE.png")->required();
  app.add_option("--scale", scale, "Pixels per glyph pixel")
      ->capture_default_str()
      ->check(CLI::Range(1, font_sheet::kMaxScale))
      ->type_name("N");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::printf("%s", app.help().c_str());
    return 0;
  } catch (const CLI::ParseError& e) {
    return Fail(e.what(), kExitUsage);
  }

  GlyphTable table{};
  if (builtin == "rom") {
    table = kBuiltInRomFont;
  } else if (builtin == "demo") {
    table = DemoFont;
  } else if (input.empty()) {
    return Fail("give the table with --builtin rom|demo or --input FILE", kExitUsage);
  } else {
    std::string error;
    if (!ReadGlyphTableFile(input, table, error)) return Fail(error, kExitUsage);
  }

  std::string error;
  if (!WriteIndexedPng(output, RenderFontSheet(table.bytes, scale), error)) return Fail(error, kExitOutputFailed);
  return 0;
}
