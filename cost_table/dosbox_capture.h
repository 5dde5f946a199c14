// The analysis of DOSBox's video capture of INTRO.EXE: every refresh classified by its palette
// and lit rows, the scene passes and white flashes found in the run of classes, and the
// figures they give at a fixed cycle setting. Counted in refreshes, so host load only makes a
// measurement take longer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int kCaptureWidth = 320, kCaptureHeight = 200;
constexpr int kFramesPerPass = 201;
// Rows 25 and 160 may hold band noise in a pass's first frame.
constexpr int kFirstLitRow = 26, kLastLitRow = 159;
constexpr int kMinPixels = 320;  // pixels of a kind that make a frame that kind

// The classes of a frame:
//   F  white flash: DAC entry 0 is white and shows in the lit rows (a scene being composed)
//   T  title:       the lit pixels (values 129..254) are yellow
//   G  greetings:   the lit pixels are green
//   D  anything else (the fade-in, the empty band before the first greetings frame)
// 'T' for yellow, 'G' for green, 0 otherwise (8-bit components).
char ColorClass(uint8_t red, uint8_t green, uint8_t blue);
// One 320x200 indexed picture and its 256 RGB entries (768 bytes) as F, T, G or D.
char ClassifyFrame(const uint8_t* pixels, const uint8_t* palette_rgb);
// A screenshot's scene by its palette alone ('T' or 'G'), 0 when it is no mode 13h title
// or greetings picture.
char ScreenshotClass(int width, int height, const std::vector<uint8_t>& palette_rgb);

struct SceneRun {
  std::string scene;  // "title", "greetings", or "?" when none shows
  int refreshes;
  bool operator==(const SceneRun& other) const { return scene == other.scene && refreshes == other.refreshes; }
};
struct PassesAndFlashes {
  std::vector<SceneRun> passes;   // the scene of each pass
  std::vector<SceneRun> flashes;  // the scene each flash follows
};
// Only runs with both ends inside the capture count: a pass between two flashes, a flash
// between two non-flash frames.
PassesAndFlashes FindPassesAndFlashes(const std::string& classes);

struct SpeedFigures {
  int cycles = 0;
  double refresh_hz = 0;
  std::vector<SceneRun> passes, flashes;
  double pass_refreshes = 0;  // the mean pass
  double pass_seconds = 0;
  double fps = 0;
  int64_t cycles_per_frame = 0;
  // A flash after the title is the greetings' composition, and the other way round; a
  // negative count where no such flash was captured.
  double title_flash_refreshes = -1, greetings_flash_refreshes = -1;
  int64_t title_composition_cycles = -1, greetings_composition_cycles = -1;
  double realtime = 0;  // emulated seconds per wall-clock second while capturing
};
// Cycles per frame = N x 1000 x pass seconds / 201, composition cycles = N x 1000 x flash
// seconds (DOSBox's normal core runs N instructions per emulated millisecond).
SpeedFigures Figures(int cycles, double refresh_hz, const PassesAndFlashes& found, double realtime);

// The figures as a JSON object, and a table of several settings.
std::string FiguresJson(const SpeedFigures& figures);
std::string FiguresTable(const std::vector<SpeedFigures>& results);
