// INTRO.EXE and FONTDEMO.EXE in DOSBox: they run and end as they should, and what they show
// is what the emulated PC shows when it is given DOSBox's ROM font (ROMFONT.EXE writes it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "harness/credit_line.h"
#include "harness/dosbox/dosbox_session.h"
#include "harness/test_files.h"
#include "host/capture/capture.h"
#include "host/capture/png_file.h"
#include "tests/e2e/dos/emulated_intro.h"
#include "tests/support/run_process.h"

namespace {

constexpr double kRunSeconds = 120;     // the longest wait for a DOS program or for DOSBox
constexpr double kPictureSeconds = 60;  // the longest wait for a program's picture

const uint8_t* Bytes(const std::string& text) { return reinterpret_cast<const uint8_t*>(text.data()); }

// DOSBox's 8x16 ROM font, as ROMFONT.EXE reads it through interrupt 10h function 1130h.
std::string DosBoxRomFont(const std::string& dir, std::string& error) {
  DosBoxSession dosbox;
  if (!dosbox.Start(dir, "svga_s3", {{"RUN.BAT", ExitCodeBatch("ROMFONT FONT.BIN", "RF.TXT", "RC.TXT")}}, {"call RUN"},
                    error)) {
    return "";
  }
  if (!dosbox.WaitForExit(kRunSeconds)) {
    error = "DOSBox did not end after ROMFONT";
    return "";
  }
  const int code = ReadExitCode(dosbox.DriveC() + "/RC.TXT");
  const std::string font = ReadFileBytes(dosbox.DriveC() + "/FONT.BIN");
  if (code != 0 || font.size() != 4096) {
    error = "ROMFONT ended with " + std::to_string(code) + " and wrote " + std::to_string(font.size()) +
            " bytes; it said: " + ReadFileBytes(dosbox.DriveC() + "/RF.TXT");
    return "";
  }
  return font;
}

// ---- The font demo.

struct FontDemoRun {
  IndexedImage picture;  // what DOSBox showed before the key
  std::string font;      // DOSBox's ROM font
  int exit_code = -1;
  std::string output;
};

// Runs ROMFONT, then FONTDEMO with its output redirected; once two screenshots in a row are
// the same mode 13h picture, the demo has finished drawing and gets its key.
void RunFontDemoInDosBox(const std::string& dir, FontDemoRun& run) {
  DosBoxSession dosbox;
  std::string error;
  ASSERT_TRUE(dosbox.Start(dir, "svga_s3", {{"RUN.BAT", ExitCodeBatch("FONTDEMO", "FD.TXT", "RC.TXT")}},
                           {"ROMFONT FONT.BIN", "call RUN"}, error))
      << error;
  IndexedImage previous;
  bool settled = false;
  const double deadline = MonotonicSeconds() + kPictureSeconds;
  while (!settled && MonotonicSeconds() < deadline) {
    IndexedImage image;
    ASSERT_TRUE(dosbox.Screenshot(image, error)) << error;
    settled = image.width == 320 && image.height == 200 && image.pixels == previous.pixels &&
              image.palette == previous.palette;
    previous = image;
  }
  ASSERT_TRUE(settled) << "no steady 320x200 picture in " << kPictureSeconds << " s";
  run.picture = previous;
  ASSERT_TRUE(dosbox.TapKey("space"));
  ASSERT_TRUE(dosbox.WaitForExit(kRunSeconds)) << "FONTDEMO did not end after a key";
  run.exit_code = ReadExitCode(dosbox.DriveC() + "/RC.TXT");
  run.output = ReadFileBytes(dosbox.DriveC() + "/FD.TXT");
  run.font = ReadFileBytes(dosbox.DriveC() + "/FONT.BIN");
}

TEST(FontDemoInDosBox, EndsWithCodeZeroAfterAKey) {
  FontDemoRun run;
  ASSERT_NO_FATAL_FAILURE(RunFontDemoInDosBox(MakeTempDir("dosbox-fontdemo-exit"), run));
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, "") << "the font demo writes nothing to its standard output";
}

TEST(FontDemoInDosBox, PictureEqualsTheEmulatedPcsWithDosBoxsRomFont) {
  const std::string dir = MakeTempDir("dosbox-fontdemo-picture");
  FontDemoRun run;
  ASSERT_NO_FATAL_FAILURE(RunFontDemoInDosBox(dir, run));
  ASSERT_EQ(run.font.size(), 4096u);
  const std::string font_path = dir + "/C/FONT.BIN";
  const std::string emulated_path = dir + "/emulated.png";
  const ProcessResult emulated = RunProcess({FONTDEMO_BINARY, "--headless", "--rom-font", font_path, "--keys",
                                             "3:tap:space", "--screenshot", "1:" + emulated_path});
  ASSERT_EQ(emulated.exit_status, 0) << emulated.err;
  IndexedImage expected;
  std::string error;
  ASSERT_TRUE(ReadIndexedPng(emulated_path, expected, error)) << error;
  ASSERT_EQ(run.picture.width, expected.width);
  ASSERT_EQ(run.picture.height, expected.height);
  int differing = 0;
  for (size_t i = 0; i < expected.pixels.size(); ++i) differing += run.picture.pixels[i] != expected.pixels[i];
  EXPECT_EQ(differing, 0) << "pixels differ from the emulated PC's";
  for (int entry = 0; entry < 256; ++entry) {
    for (int c = 0; c < 3; ++c) {
      ASSERT_EQ(run.picture.palette[entry * 3 + c], expected.palette[entry * 3 + c])
          << "DAC entry " << entry << " component " << c;
    }
  }
}

// ---- The intro.

// Screenshots until one has this size: the intro has switched to mode 13h (DOSBox "svga_s3"
// captures it at 320x200, "vgaonly" at 640x400).
void WaitForPictureSize(DosBoxSession& dosbox, int width, int height) {
  std::string error;
  const double deadline = MonotonicSeconds() + kPictureSeconds;
  while (MonotonicSeconds() < deadline) {
    std::string path;
    ASSERT_TRUE(dosbox.ScreenshotFile(path, error)) << error;
    RgbImage picture;
    ASSERT_TRUE(ReadRgbPng(path, picture, error)) << error;
    if (picture.width == width && picture.height == height) return;
  }
  FAIL() << "no " << width << "x" << height << " picture in " << kPictureSeconds << " s";
}

TEST(IntroInDosBox, EndsWithCodeZeroAndTheCreditOnRedirectedOutputWhenEscIsHeld) {
  const std::string dir = MakeTempDir("dosbox-intro-exit");
  DosBoxSession dosbox;
  std::string error;
  ASSERT_TRUE(
      dosbox.Start(dir, "svga_s3", {{"RUN.BAT", ExitCodeBatch("INTRO", "OUT.TXT", "RC.TXT")}}, {"call RUN"}, error))
      << error;
  // Held from the first scene on: it ends at the next frame.
  ASSERT_NO_FATAL_FAILURE(WaitForPictureSize(dosbox, 320, 200));
  ASSERT_TRUE(dosbox.HoldKeyUntilFile("Escape", "RC.TXT", kRunSeconds)) << "the intro did not end with Esc held";
  ASSERT_TRUE(dosbox.WaitForExit(kRunSeconds));
  EXPECT_EQ(ReadExitCode(dosbox.DriveC() + "/RC.TXT"), 0);
  EXPECT_EQ(ReadFileBytes(dosbox.DriveC() + "/OUT.TXT"), std::string(kCreditLine) + "\r\n");
}

// LOADFIX keeps 500 KB of conventional memory taken, so the intro cannot have its two
// 64000-byte blocks: the run-time error line, and its code as exit code.
TEST(IntroInDosBox, EndsWithRuntimeError203WhenConventionalMemoryIsShort) {
  const std::string dir = MakeTempDir("dosbox-intro-heap");
  DosBoxSession dosbox;
  std::string error;
  ASSERT_TRUE(dosbox.Start(dir, "svga_s3", {{"RUN.BAT", ExitCodeBatch("INTRO", "OUT.TXT", "RC.TXT")}},
                           {"loadfix -500 > NUL", "call RUN"}, error))
      << error;
  ASSERT_TRUE(dosbox.WaitForExit(kRunSeconds));
  EXPECT_EQ(ReadExitCode(dosbox.DriveC() + "/RC.TXT"), 203);
  EXPECT_EQ(ReadFileBytes(dosbox.DriveC() + "/OUT.TXT"), "Runtime error 203 at AllocateSurfaces.\r\n");
}

// DOSBox's VGA-only text renderer goes through a 16-bit (RGB565) palette, and its capture
// widens that to 24 bits: red and blue lose their lowest DAC bit. The emulated PC's colour is
// brought to the same 565 grid before the comparison.
bool SameTextColor(const uint8_t* captured, const uint8_t* dac) {
  return captured[0] >> 3 == dac[0] >> 1 && captured[1] >> 2 == dac[1] && captured[2] >> 3 == dac[2] >> 1;
}

constexpr int kCellWidth = 9, kCellHeight = 16;

// A scan line of the cell under the cursor: blank, or the cursor bar (the cell's first eight
// dots lit in one colour). Both machines blink the cursor at their own phase, so in that cell
// a line may be blank on one and the bar on the other.
bool BlankOrCursorLine(const uint8_t* line_rgb) {
  bool blank = true, bar = true;
  for (int x = 0; x < kCellWidth; ++x) {
    const uint8_t* dot = line_rgb + x * 3;
    const bool lit = dot[0] != 0 || dot[1] != 0 || dot[2] != 0;
    blank = blank && !lit;
    if (x < 8) bar = bar && lit && std::memcmp(dot, line_rgb, 3) == 0;
  }
  return blank || bar;
}

// DOSBox "vgaonly" draws text mode with 9-dot cells, as the emulated PC does; its capture is
// RGB. After the intro the batch copies the keyboard to NUL until Ctrl+Z, writing nothing,
// so the screen stays as the intro left it: the credit on row 0, the cursor on row 1.
TEST(IntroInDosBox, CreditScreenEqualsTheEmulatedPcsWithDosBoxsRomFont) {
  const std::string dir = MakeTempDir("dosbox-intro-credit");
  DosBoxSession dosbox;
  std::string error;
  const std::string batch = ExitCodeBatch("INTRO", "", "RC.TXT") + "type CON > NUL\r\n";
  ASSERT_TRUE(dosbox.Start(dir, "vgaonly", {{"RUN.BAT", batch}}, {"ROMFONT FONT.BIN", "call RUN"}, error)) << error;
  ASSERT_NO_FATAL_FAILURE(WaitForPictureSize(dosbox, 640, 400));
  ASSERT_TRUE(dosbox.HoldKeyUntilFile("Escape", "RC.TXT", kRunSeconds)) << "the intro did not end with Esc held";
  std::string path;
  ASSERT_TRUE(dosbox.ScreenshotFile(path, error)) << error;
  ASSERT_TRUE(dosbox.TapKey("ctrl+z"));  // the end of the file CON
  ASSERT_TRUE(dosbox.WaitForExit(kRunSeconds));
  EXPECT_EQ(ReadExitCode(dosbox.DriveC() + "/RC.TXT"), 0);
  RgbImage captured;
  ASSERT_TRUE(ReadRgbPng(path, captured, error)) << error;

  const std::string font = ReadFileBytes(dosbox.DriveC() + "/FONT.BIN");
  ASSERT_EQ(font.size(), 4096u);
  int exit_code = -1;
  const Frame expected = EmulatedIntroFinalScreen(Bytes(font), exit_code);
  ASSERT_EQ(exit_code, 0);
  ASSERT_EQ(expected.width, 720);
  ASSERT_EQ(captured.width, expected.width);
  ASSERT_EQ(captured.height, expected.height);
  std::vector<uint8_t> rgb(static_cast<size_t>(expected.width) * expected.height * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = DacTo8Bit(expected.dac[expected.pixels[i / 3] * 3 + i % 3]);
  // The cursor stands at the start of row 1, under the credit.
  constexpr int kCursorRow = 1, kCursorColumn = 0;
  int differing = 0, first_x = -1, first_y = -1;
  for (int y = 0; y < expected.height; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      const size_t at = static_cast<size_t>(y * expected.width + x);
      if (y / kCellHeight == kCursorRow && x / kCellWidth == kCursorColumn) {
        if (x % kCellWidth != 0) continue;  // the cell's line is judged as a whole
        if (BlankOrCursorLine(&captured.rgb[at * 3]) && BlankOrCursorLine(&rgb[at * 3])) continue;
      } else if (SameTextColor(&captured.rgb[at * 3], &expected.dac[expected.pixels[at] * 3])) {
        continue;
      }
      if (differing++ == 0) first_x = x, first_y = y;
    }
  }
  if (differing != 0) WriteRgbPng(dir + "/emulated.png", expected.width, expected.height, rgb, error);
  EXPECT_EQ(differing, 0) << "pixels differ, the first at (" << first_x << ", " << first_y << "); DOSBox's " << path
                          << ", the emulated PC's " << dir << "/emulated.png";
}

// ---- The intro's scenes.
//
// A DOSBox screenshot is not always one drawn frame. DOSBox draws each refresh in four parts
// of 50 rows, each at its own moment, and the intro's frames are not paced: a new frame may
// be copied to Screen between two parts, or while a part is drawn (the copy then stands at
// some pixel, and the part shows the new frame above it and the old one below). The palette
// is the DAC at the end of the refresh, which may be frames later, or half-way through a
// palette update. So a capture is accepted when, for a run of a few frames the emulated intro
// drew one after the other (the last of a pass and the first of the next are neighbours
// too), each of its rows is that row of one of those frames, or one's row up to some pixel
// and another's from there; and each DAC entry is that entry of one of those frames or of
// the few after them, or the white flash of entry 0 (set while the intro composes the next
// scene, which takes the emulated PC's CPU no time, so no emulated frame shows it). Real
// hardware shows such seams too, at any scan line. Captures that are one whole frame, pixels
// and palette, are needed of a title pass and of a greetings pass, in drawing order.
constexpr size_t kMaxFrameRun = 8;    // frames that one capture may join
constexpr size_t kMaxPaletteLag = 4;  // frames after them whose palette it may show
constexpr int kWholeMatchesWanted = 2;
constexpr int kMaxSceneCaptures = 400;
constexpr double kSceneSeconds = 180;
constexpr int kEmulatedPasses = 12;  // six cycles: DOSBox under load may need several
constexpr int kWidth = 320, kHeight = 200;

bool IsTitlePass(int pass) { return pass % 2 == 0; }

struct SceneMatch {
  bool explained = false;
  bool whole = false;  // one frame, pixels and palette
  size_t frame = 0;    // that frame (whole), or the first of the run
};

// Row y of the capture is row y of a frame of the run, or the join of two such rows.
bool RowExplained(const IndexedImage& capture, const std::vector<DrawnFrame>& frames, size_t first, size_t end, int y) {
  const uint8_t* row = &capture.pixels[static_cast<size_t>(y) * kWidth];
  int longest_prefix = 0, longest_suffix = 0;
  for (size_t i = first; i < end; ++i) {
    const uint8_t* other = &frames[i].pixels[static_cast<size_t>(y) * kWidth];
    int prefix = 0, suffix = 0;
    while (prefix < kWidth && row[prefix] == other[prefix]) ++prefix;
    if (prefix == kWidth) return true;
    while (suffix < kWidth && row[kWidth - 1 - suffix] == other[kWidth - 1 - suffix]) ++suffix;
    longest_prefix = std::max(longest_prefix, prefix);
    longest_suffix = std::max(longest_suffix, suffix);
  }
  return longest_prefix + longest_suffix >= kWidth;
}

bool PaletteExplained(const IndexedImage& capture, const std::vector<DrawnFrame>& frames, size_t first, size_t end) {
  for (int entry = 0; entry < 256; ++entry) {
    const uint8_t* color = &capture.palette[static_cast<size_t>(entry) * 3];
    bool found = entry == 0 && color[0] == DacTo8Bit(63) && color[1] == DacTo8Bit(63) && color[2] == DacTo8Bit(63);
    for (size_t i = first; i < end + kMaxPaletteLag && i < frames.size() && !found; ++i) {
      const uint8_t* dac = &frames[i].dac[static_cast<size_t>(entry) * 3];
      found = color[0] == DacTo8Bit(dac[0]) && color[1] == DacTo8Bit(dac[1]) && color[2] == DacTo8Bit(dac[2]);
    }
    if (!found) return false;
  }
  return true;
}

// A pass shows some pictures twice (the light's path laps within a pass while the palette
// holds), so a whole capture is taken as the first equal frame at or after `from`, the frame
// of the previous whole capture; only when there is none does it fall back to an earlier one.
SceneMatch MatchScene(const IndexedImage& capture, const std::vector<DrawnFrame>& frames, size_t from) {
  for (size_t i = from; i < frames.size(); ++i) {
    if (SamePicture(capture, frames[i])) return {true, true, i};
  }
  for (size_t i = 0; i < std::min(from, frames.size()); ++i) {
    if (SamePicture(capture, frames[i])) return {true, true, i};
  }
  for (size_t first = 0; first < frames.size(); ++first) {
    const size_t end = std::min(frames.size(), first + kMaxFrameRun);
    bool rows = true;
    for (int y = 0; y < kHeight && rows; ++y) rows = RowExplained(capture, frames, first, end, y);
    if (rows && PaletteExplained(capture, frames, first, end)) return {true, false, first};
  }
  return {};
}

// For a failure message: the frames each 25-row band equals, and those whose palette it has.
std::string DescribeCapture(const IndexedImage& capture, const std::vector<DrawnFrame>& frames) {
  constexpr int kBandRows = 25;
  std::string text;
  for (int band = 0; band < kHeight / kBandRows; ++band) {
    text += "\n  rows " + std::to_string(band * kBandRows) + "+ equal (pass/frame):";
    int listed = 0;
    for (size_t i = 0; i < frames.size() && listed < 12; ++i) {
      const size_t at = static_cast<size_t>(band) * kBandRows * kWidth;
      if (std::memcmp(&capture.pixels[at], &frames[i].pixels[at], kBandRows * kWidth) != 0) continue;
      text += " " + std::to_string(frames[i].pass) + "/" + std::to_string(frames[i].frame_count);
      ++listed;
    }
  }
  text += "\n  palette of:";
  int listed = 0;
  for (size_t i = 0; i < frames.size() && listed < 12; ++i) {
    bool same = true;
    for (int k = 0; k < 768 && same; ++k) same = capture.palette[k] == DacTo8Bit(frames[i].dac[k]);
    if (!same) continue;
    text += " " + std::to_string(frames[i].pass) + "/" + std::to_string(frames[i].frame_count);
    ++listed;
  }
  return text;
}

bool AllBlack(const IndexedImage& image) {
  for (uint8_t pixel : image.pixels) {
    if (pixel != 0) return false;
  }
  return true;
}

TEST(IntroInDosBox, ScenePicturesAreFramesTheEmulatedIntroDraws) {
  const std::string dir = MakeTempDir("dosbox-intro-scenes");
  std::string error;
  const std::string font = DosBoxRomFont(dir + "/font", error);
  ASSERT_EQ(font.size(), 4096u) << error;
  const std::vector<DrawnFrame> frames = EmulatedIntroFrames(Bytes(font), kEmulatedPasses);
  ASSERT_FALSE(frames.empty());
  ASSERT_EQ(frames.back().pass, kEmulatedPasses - 1);

  DosBoxSession dosbox;
  // At a fixed setting the intro's frames last more than two refreshes, as the emulated
  // frames do, whatever else the host runs; at cycles=max a loaded host joined most captures.
  dosbox.UseFixedCycles(kSamplingCyclesPerMs);
  ASSERT_TRUE(dosbox.Start(dir + "/intro", "svga_s3", {{"RUN.BAT", ExitCodeBatch("INTRO", "OUT.TXT", "RC.TXT")}},
                           {"call RUN"}, error))
      << error;
  int whole_title = 0, whole_greetings = 0, unexplained = 0, scene_captures = 0;
  size_t latest = 0;
  bool in_order = true;
  const double deadline = MonotonicSeconds() + kSceneSeconds;
  for (int i = 0; i < kMaxSceneCaptures && MonotonicSeconds() < deadline &&
                  (whole_title < kWholeMatchesWanted || whole_greetings < kWholeMatchesWanted);
       ++i) {
    IndexedImage capture;
    ASSERT_TRUE(dosbox.Screenshot(capture, error)) << error;
    // Before the first frame: the DOS screen, and mode 13h cleared by the mode set.
    if (capture.width != kWidth || capture.height != kHeight || (scene_captures == 0 && AllBlack(capture))) continue;
    ++scene_captures;
    const SceneMatch match = MatchScene(capture, frames, latest);
    if (!match.explained) {
      ++unexplained;
      std::string path = dir + "/unexplained_" + std::to_string(i) + ".png";
      WriteIndexedPng(path, capture, error);
      ADD_FAILURE() << "capture " << i << " is no frame, nor a join of frames, of the emulated intro: " << path
                    << DescribeCapture(capture, frames);
      if (unexplained >= 5) break;
      continue;
    }
    // Captures must not outrun the emulated passes: stop a pass before the last one.
    if (frames[match.frame].pass >= kEmulatedPasses - 2) break;
    if (!match.whole || match.frame == 0) continue;  // frame 0: the screen before the first frame
    if (match.frame < latest) in_order = false;
    latest = match.frame;
    ++(IsTitlePass(frames[match.frame].pass) ? whole_title : whole_greetings);
  }
  ASSERT_TRUE(dosbox.HoldKeyUntilFile("Escape", "RC.TXT", kRunSeconds)) << "the intro did not end with Esc held";
  ASSERT_TRUE(dosbox.WaitForExit(kRunSeconds));
  std::printf("%d scene captures: %d whole title frames, %d whole greetings frames, the rest joined\n", scene_captures,
              whole_title, whole_greetings);
  EXPECT_EQ(unexplained, 0);
  EXPECT_TRUE(in_order) << "captures taken later matched earlier frames";
  EXPECT_GE(whole_title, kWholeMatchesWanted);
  EXPECT_GE(whole_greetings, kWholeMatchesWanted);
  EXPECT_EQ(ReadExitCode(dosbox.DriveC() + "/RC.TXT"), 0);
}

}  // namespace
