// Frame classes, passes and flashes of a DOSBox capture, and the figures they give.
#include "cost_table/dosbox_capture.h"

#include <cmath>
#include <cstdio>

// Blue must be under 32 and green at least 32; red then decides: (255, 255, 0) is T, (0, 255, 0)
// is G and (255, 0, 0) is 0. Colours still too dark in a fade also give 0.
char ColorClass(uint8_t red, uint8_t green, uint8_t blue) {
  if (blue < 0x20 && green >= 0x20) return red >= 0x20 ? 'T' : 'G';
  return 0;
}

char ClassifyFrame(const uint8_t* pixels, const uint8_t* palette_rgb) {
  const uint8_t* lit = pixels + kFirstLitRow * kCaptureWidth;
  const int lit_size = (kLastLitRow + 1 - kFirstLitRow) * kCaptureWidth;
  int zeros = 0, lit_values = 0;
  for (int i = 0; i < lit_size; ++i) {
    zeros += lit[i] == 0;
    lit_values += lit[i] >= 129 && lit[i] <= 254;
  }
  // Tested before the lit values, so a frame with a white entry 0 is F even when title or
  // greetings pixels still show. White alone is not enough: 320 pixels must have the value 0,
  // wherever they lie in these rows.
  if (palette_rgb[0] >= 0xF0 && palette_rgb[1] >= 0xF0 && palette_rgb[2] >= 0xF0 && zeros >= kMinPixels) return 'F';
  if (lit_values >= kMinPixels) {
    // The brightest lit value stands for the colour of all of them.
    const char scene = ColorClass(palette_rgb[254 * 3], palette_rgb[254 * 3 + 1], palette_rgb[254 * 3 + 2]);
    return scene != 0 ? scene : 'D';
  }
  return 'D';
}

char ScreenshotClass(int width, int height, const std::vector<uint8_t>& palette_rgb) {
  if (width != kCaptureWidth || height != kCaptureHeight || palette_rgb.size() < 768) return 0;
  return ColorClass(palette_rgb[254 * 3], palette_rgb[254 * 3 + 1], palette_rgb[254 * 3 + 2]);
}

namespace {

// Only T and G vote, so "DDTTG" is the title; an equal count of both gives greetings.
std::string MajorityScene(const std::string& segment) {
  int title = 0, greetings = 0;
  for (char c : segment) {
    title += c == 'T';
    greetings += c == 'G';
  }
  if (title == 0 && greetings == 0) return "?";
  return title > greetings ? "title" : "greetings";
}

// The scene of the pass that ends at frame `end`: its last T or G.
std::string SceneBefore(const std::string& classes, size_t end) {
  // Looks at end - 1 first and stops after index 0, before the unsigned index could be used
  // wrapped. It passes over D and F alike, so in "TTFDDF" the second flash still follows the
  // title.
  for (size_t i = end; i-- > 0;) {
    if (classes[i] == 'T') return "title";
    if (classes[i] == 'G') return "greetings";
  }
  return "?";
}

}  // namespace

// Splits the classes into alternating flash and non-flash runs and keeps the inner ones.
// "TTFFGGGFT" has runs of 2, 2, 3, 1 and 1; without the first and last, that leaves a greetings
// pass of 3, a flash of 2 after the title and a flash of 1 after the greetings.
PassesAndFlashes FindPassesAndFlashes(const std::string& classes) {
  struct Run {
    bool flash;
    size_t start, length;
  };
  std::vector<Run> runs;
  for (size_t i = 0; i < classes.size(); ++i) {
    const bool flash = classes[i] == 'F';
    if (runs.empty() || runs.back().flash != flash) runs.push_back({flash, i, 0});
    ++runs.back().length;
  }
  PassesAndFlashes found;
  // Written as index + 1 < size because size() - 1 would wrap to a huge value for an empty
  // capture. Fewer than three runs give nothing.
  for (size_t index = 1; index + 1 < runs.size(); ++index) {
    const Run& run = runs[index];
    const int length = static_cast<int>(run.length);
    if (run.flash) {
      found.flashes.push_back({SceneBefore(classes, run.start), length});
    } else {
      found.passes.push_back({MajorityScene(classes.substr(run.start, run.length)), length});
    }
  }
  return found;
}

// refresh_hz must be above zero, as it divides. With no passes the pass figures stay 0, and with
// no flash of a kind its figures stay -1.
SpeedFigures Figures(int cycles, double refresh_hz, const PassesAndFlashes& found, double realtime) {
  SpeedFigures f;
  f.cycles = cycles;
  f.refresh_hz = refresh_hz;
  f.passes = found.passes;
  f.flashes = found.flashes;
  f.realtime = realtime;
  // A mean of 700 refreshes at 70 Hz is 10 seconds: 201 frames make 20.1 fps, and at 20000 cycles
  // a frame takes 200000000 / 201, rounded to 995025.
  if (!found.passes.empty()) {
    double sum = 0;
    for (const SceneRun& pass : found.passes) sum += pass.refreshes;
    f.pass_refreshes = sum / static_cast<double>(found.passes.size());
    f.pass_seconds = f.pass_refreshes / refresh_hz;
    f.fps = kFramesPerPass / f.pass_seconds;
    f.cycles_per_frame = std::llround(cycles * 1000.0 * f.pass_seconds / kFramesPerPass);
  }
  struct Composed {
    const char* follows;
    double* refreshes;
    int64_t* composition_cycles;
  };
  for (const Composed& composed : {Composed{"greetings", &f.title_flash_refreshes, &f.title_composition_cycles},
                                   Composed{"title", &f.greetings_flash_refreshes, &f.greetings_composition_cycles}}) {
    double sum = 0;
    int count = 0;
    for (const SceneRun& flash : found.flashes) {
      // A flash after an unknown scene, "?", matches neither entry and is left out of both means.
      if (flash.scene != composed.follows) continue;
      sum += flash.refreshes;
      ++count;
    }
    if (count == 0) continue;
    *composed.refreshes = sum / count;
    *composed.composition_cycles = std::llround(cycles * 1000.0 * *composed.refreshes / refresh_hz);
  }
  return f;
}

namespace {

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string RunsJson(const std::vector<SceneRun>& runs, const char* scene_key) {
  std::string text = "[";
  for (size_t i = 0; i < runs.size(); ++i) {
    text += std::string(i ? ", " : "") + "{\"" + scene_key + "\": \"" + runs[i].scene +
            "\", \"refreshes\": " + std::to_string(runs[i].refreshes) + "}";
  }
  return text + "]";
}

}  // namespace

std::string FiguresJson(const SpeedFigures& f) {
  std::string text = "{\n";
  text += "  \"cycles\": " + std::to_string(f.cycles) + ",\n";
  text += "  \"refresh_hz\": " + Format("%.3f", f.refresh_hz) + ",\n";
  text += "  \"passes\": " + RunsJson(f.passes, "scene") + ",\n";
  text += "  \"flashes\": " + RunsJson(f.flashes, "follows") + ",\n";
  text += "  \"pass_refreshes\": " + Format("%.6g", f.pass_refreshes) + ",\n";
  text += "  \"pass_seconds\": " + Format("%.4f", f.pass_seconds) + ",\n";
  text += "  \"fps\": " + Format("%.2f", f.fps) + ",\n";
  text += "  \"cycles_per_frame\": " + std::to_string(f.cycles_per_frame) + ",\n";
  // Left out while negative, so a reader of the JSON must expect these keys to be missing.
  if (f.title_flash_refreshes >= 0) {
    text += "  \"title_flash_refreshes\": " + Format("%.6g", f.title_flash_refreshes) + ",\n";
    text += "  \"title_composition_cycles\": " + std::to_string(f.title_composition_cycles) + ",\n";
  }
  if (f.greetings_flash_refreshes >= 0) {
    text += "  \"greetings_flash_refreshes\": " + Format("%.6g", f.greetings_flash_refreshes) + ",\n";
    text += "  \"greetings_composition_cycles\": " + std::to_string(f.greetings_composition_cycles) + ",\n";
  }
  // This last key is written in every case and carries no comma after it, so the optional ones
  // above can each end in one.
  text += "  \"realtime\": " + Format("%.3f", f.realtime) + "\n}";
  return text;
}

std::string FiguresTable(const std::vector<SpeedFigures>& results) {
  std::string text =
      "cycles | pass s | fps   | cycles/frame | flash s (refreshes): title, greetings | composition cycles: title, "
      "greetings | realtime\n"
      "-------|--------|-------|--------------|---------------------------------------|---------------------------"
      "-----------|---------\n";
  for (const SpeedFigures& r : results) {
    // 7 refreshes at 70 Hz show as "0.100 (7.0)"; a negative count, no such flash, shows as a
    // dash.
    auto flash = [&](double refreshes) {
      if (refreshes < 0) return std::string("-");
      char cell[48];
      std::snprintf(cell, sizeof cell, "%.3f (%.1f)", refreshes / r.refresh_hz, refreshes);
      return std::string(cell);
    };
    auto composition = [](int64_t cycles) {
      return cycles < 0 ? std::string("-") : Format("%.2f M", static_cast<double>(cycles) / 1e6);
    };
    char line[256];
    // The temporary strings behind c_str() live until the whole call is done, so the pointers stay
    // valid for snprintf.
    std::snprintf(line, sizeof line, "%6d | %6.2f | %5.1f | %9.3f M  | %18s, %-18s | %18s, %-17s | %5.0f %%\n",
                  r.cycles, r.pass_seconds, r.fps, static_cast<double>(r.cycles_per_frame) / 1e6,
                  flash(r.title_flash_refreshes).c_str(), flash(r.greetings_flash_refreshes).c_str(),
                  composition(r.title_composition_cycles).c_str(), composition(r.greetings_composition_cycles).c_str(),
                  r.realtime * 100);
    text += line;
  }
  return text;
}
