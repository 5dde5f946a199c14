// cycle_profile: the counts of the intro's work that the cost table's averages rest on
// (intro/intro_costs.h, draw/draw_costs.h). For the first scene passes: the pixels in the
// light's window, the lit ones and the columns in the window; for each scene's texts: the
// glyph rows read, the bits set and the pixels drawn. Run after any change of
// RenderBumpFrame or DrawText, with the ROM font of the machine the figures are for.
//   cycle_profile [--rom-font FILE]
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/program_variables/scene_machine.h"
#include "host/run/glyph_table_file.h"
#include "intro/bump_renderer.h"
#include "intro/intro.h"
#include "intro/scenes.h"
#include "pc/model/emulated_pc.h"

namespace {

class Quiet final : public MachineHost {
  void OnRefresh(const Frame&) override {}
  void OnConsoleOutput(uint8_t) override {}
};

// Sums over a whole pass; main divides them by its 201 frames. A column counts once a frame,
// however many of its rows are computed.
struct PassCounts {
  long computed = 0, lit = 0, columns_inside = 0;
};

// Takes the magnitude's low byte before capping it at 127, so large differences wrap: -200 gives
// 127, but 300 leaves 300 - 256 = 44.
uint8_t Deviation(int16_t difference) {
  const int16_t magnitude = difference < 0 ? static_cast<int16_t>(-difference) : difference;
  const uint8_t low = static_cast<uint8_t>(magnitude);
  return low > 127 ? 127 : low;
}

// The renderer's own arithmetic for one frame at the light's next position (it draws nothing).
void CountFrame(PassCounts& counts) {
  // From 173 on, the next position is entry 30 and not 0. PathIndex is only read here, so main
  // must call this before RenderBumpFrame to count the frame about to be drawn.
  const uint16_t index = PathIndex >= 173 ? 30 : static_cast<uint16_t>(PathIndex + 1);
  const int16_t light_x = LightPathX[index], light_y = LightPathY[index];
  for (int16_t x = 1; x <= 319; ++x) {
    const int16_t dx = static_cast<int16_t>(x - light_x);
    // Both ends are inside the window: at most 259 columns, as with light_x at 160 (31 to 289),
    // and fewer near an edge, 139 with light_x at 10.
    if (dx < -129 || dx > 129) continue;
    ++counts.columns_inside;
    for (int16_t y = 25; y <= 160; ++y) {
      const int16_t dy = static_cast<int16_t>(y - light_y);
      if (dy < -129 || dy > 129) continue;
      const uint16_t o = static_cast<uint16_t>(y * 320 + x);
      const int16_t nx = static_cast<int16_t>(PeekByte(HeightMap, static_cast<uint16_t>(o + 1)) -
                                              PeekByte(HeightMap, static_cast<uint16_t>(o - 1)));
      // The slope down is taken from the pixel itself to the next row, while the slope across
      // spans both neighbours.
      const int16_t ny =
          static_cast<int16_t>(PeekByte(HeightMap, static_cast<uint16_t>(o + 320)) - PeekByte(HeightMap, o));
      const int16_t a = static_cast<int16_t>(dx - nx), b = static_cast<int16_t>(dy - ny);
      ++counts.computed;
      // Each term is 0 to 127, so the sum fits a byte. Deviations of 60 and 65 give 67 + 62 = 129,
      // lit; 60 and 66 give 128, not lit.
      counts.lit += static_cast<uint8_t>((127 - Deviation(a)) + (127 - Deviation(b))) > 128;
    }
  }
}

struct TextUse {
  const char* text;
  int scale;
};

void PrintTexts(const char* scene, const TextUse* texts, int count, const uint8_t* font) {
  long reads = 0, bits = 0, pixel_rows = 0, pixels = 0;
  for (int t = 0; t < count; ++t) {
    const size_t length = std::strlen(texts[t].text);
    long set = 0;
    for (size_t k = 0; k < length; ++k) {
      // Sixteen bytes a glyph, one per row. The cast keeps a character such as \xFE at index 254
      // where char is signed.
      for (int row = 0; row < 16; ++row)
        set += __builtin_popcount(font[static_cast<uint8_t>(texts[t].text[k]) * 16 + row]);
    }
    // One read for each of a glyph's 16 * 8 bits, set or not, so a space costs as much as a
    // letter.
    reads += 128 * static_cast<long>(length);
    bits += set;
    pixel_rows += set * texts[t].scale;
    pixels += set * texts[t].scale * texts[t].scale;
  }
  std::printf("%s texts: %ld glyph row reads, %ld bits set, %ld pixel rows, %ld pixels\n", scene, reads, bits,
              pixel_rows, pixels);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Counts the intro's work behind the cost table's averages", "cycle_profile"};
  std::string rom_font;
  app.add_option("--rom-font", rom_font, "A 4096-byte 8x16 glyph table instead of the built-in ROM font");
  CLI11_PARSE(app, argc, argv);
  GlyphTable font{};
  MachineConfig config;
  if (!rom_font.empty()) {
    std::string error;
    if (!ReadGlyphTableFile(rom_font, font, error)) {
      std::fprintf(stderr, "cycle_profile: --rom-font: %s\n", error.c_str());
      return 2;
    }
    config.rom_font_8x16 = font.bytes;
  }
  Quiet host;
  PowerOnForScenes(config, &host);
  BuildLightPath();
  std::printf("pass scene     computed/frame lit/frame  columns/frame\n");
  for (int pass = 0; pass < 6; ++pass) {
    if (pass % 2 == 0) {
      ComposeTitleScene();
    } else {
      PrepareGreetingsPalette();
      ComposeGreetingsScene();
    }
    PassCounts counts;
    for (int frame = 0; frame < 201; ++frame) {
      CountFrame(counts);
      RenderBumpFrame();
    }
    FrameCounter = 0;
    std::printf("%4d %-9s %14.0f %10.0f %14.1f\n", pass, pass % 2 == 0 ? "title" : "greetings", counts.computed / 201.0,
                counts.lit / 201.0, counts.columns_inside / 201.0);
  }
  // PrintTexts counts from these lists alone, so a text or scale changed in the scenes must be
  // changed here too.
  const TextUse title[] = {{"Pralk", 5},
                           {"and Veltrix", 3},
                           {"\xFE diskmag \xFE", 1},
                           {"Veskaron diskmag project", 1},
                           {"Intro coded by Morrbek", 1}};
  const TextUse greetings[] = {{"Greetz flyes to:         ", 1}, {"sorry if I forgot somebody =(", 1},
                               {"Q-ZOL KWV FYB ZMP", 2},         {"JXO WUD YKC XNE QA", 2},
                               {"ZOV KYP LUMBRAX", 2},           {"QUARVELLO OXJ", 2}};
  const uint8_t* glyphs = config.rom_font_8x16 != nullptr ? config.rom_font_8x16 : kBuiltInRomFont.bytes;
  PrintTexts("title", title, 5, glyphs);
  PrintTexts("greetings", greetings, 6, glyphs);
  // Powers on again without the host and the --rom-font table, since both are locals of main about
  // to go away.
  PowerOn(MachineConfig{}, nullptr);
  return 0;
}
