// The window host on a virtual X server of each case's own: a real window opens and shows the
// display at 4:3, keys from a script and from the X keyboard reach the program, its exit
// code comes back, and closing the window stops it with status 125. The window's own keys:
// Ctrl+F5 writes screenshots that show the program's picture (the RGB one in the look on
// show, which Ctrl+F7 switches), Ctrl+F6 a GIF, Alt+Pause stops emulated time, and none of
// them (nor Ctrl+F11, Ctrl+F12, Alt+Enter) reaches the program. --record in the window gives
// what a headless run records. An X error about another client's window (a drag from a
// window that is gone) does not end the run.
//
// fontdemo waits for any key in mode 13h, then exits 0: a key that reached it ends it.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness/test_files.h"
#include "harness/x_server/virtual_x_server.h"
#include "host/capture/png_file.h"
#include "host/files_and_signals/program_path.h"
#include "tests/e2e/window/window_under_x.h"
#include "tests/support/recorded_files.h"

namespace {

constexpr int kEndSeconds = 60;  // a run asked to end (a key, a close) has ended by then

std::string CaseDir() {
  std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
  std::replace(name.begin(), name.end(), '/', '-');
  return MakeTempDir(std::string("window-host-") + name);
}

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

bool WindowGeometry(const std::string& window, Geometry& geometry) {
  const ProcessResult shell = Xdotool({"getwindowgeometry", "--shell", window});
  if (shell.exit_status != 0) return false;
  int found = 0;
  for (const std::string& line : SplitLines(shell.out)) {
    found += std::sscanf(line.c_str(), "X=%d", &geometry.x) + std::sscanf(line.c_str(), "Y=%d", &geometry.y) +
             std::sscanf(line.c_str(), "WIDTH=%d", &geometry.width) +
             std::sscanf(line.c_str(), "HEIGHT=%d", &geometry.height);
  }
  return found == 4;
}

struct Box {
  int width = 0, height = 0;
  bool operator==(const Box& o) const { return width == o.width && height == o.height; }
};

// The box around every non-black pixel of the window, from a capture of the screen (the
// part of the window off the screen cropped); 0x0 when all is black.
Box ContentBox(const std::string& dir, const Geometry& window) {
  const std::string path = dir + "/root.png";
  RgbImage screen;
  std::string error;
  if (RunProcess({FindOnPath("import"), "-window", "root", "PNG24:" + path}, 30).exit_status != 0 ||
      !ReadRgbPng(path, screen, error)) {
    return {};
  }
  int left = screen.width, top = screen.height, right = -1, bottom = -1;
  for (int y = std::max(window.y, 0); y < std::min(window.y + window.height, screen.height); ++y) {
    for (int x = std::max(window.x, 0); x < std::min(window.x + window.width, screen.width); ++x) {
      const uint8_t* pixel = &screen.rgb[(static_cast<size_t>(y) * screen.width + x) * 3];
      if (pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return {};
  return {right - left + 1, bottom - top + 1};
}

// True when a / b is within 2% of c / d.
bool RatioNear(int a, int b, int c, int d) {
  const double r = (static_cast<double>(a) * d) / (static_cast<double>(b) * c);
  return r > 0.98 && r < 1.02;
}

// A GIF's pictures as shown, one RGB canvas per frame, and each frame's delay.
struct GifPictures {
  std::vector<std::vector<uint8_t>> canvases;
  std::vector<int> delays;
  bool read = false;
};

GifPictures ReadGifPictures(const std::string& path) {
  GifPictures pictures;
  int code = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
  if (gif == nullptr) return pictures;
  if (DGifSlurp(gif) == GIF_OK) {
    pictures.read = true;
    const size_t width = static_cast<size_t>(gif->SWidth), height = static_cast<size_t>(gif->SHeight);
    std::vector<uint8_t> canvas(width * height * 3, 0), before;
    for (int i = 0; i < gif->ImageCount; ++i) {
      const SavedImage& image = gif->SavedImages[i];
      GraphicsControlBlock control{};
      control.TransparentColor = NO_TRANSPARENT_COLOR;
      DGifSavedExtensionToGCB(gif, i, &control);
      const ColorMapObject* colours = image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
      before = canvas;
      const GifImageDesc& desc = image.ImageDesc;
      for (int y = 0; y < desc.Height; ++y) {
        for (int x = 0; x < desc.Width; ++x) {
          const int index = image.RasterBits[static_cast<size_t>(y) * desc.Width + x];
          const size_t cx = static_cast<size_t>(desc.Left + x), cy = static_cast<size_t>(desc.Top + y);
          if (index == control.TransparentColor || cx >= width || cy >= height || colours == nullptr ||
              index >= colours->ColorCount) {
            continue;
          }
          uint8_t* pixel = &canvas[(cy * width + cx) * 3];
          pixel[0] = colours->Colors[index].Red;
          pixel[1] = colours->Colors[index].Green;
          pixel[2] = colours->Colors[index].Blue;
        }
      }
      pictures.canvases.push_back(canvas);
      pictures.delays.push_back(control.DelayTime);
      if (control.DisposalMode == DISPOSE_PREVIOUS) canvas = before;
      if (control.DisposalMode == DISPOSE_BACKGROUND) {
        for (int y = 0; y < desc.Height; ++y) {
          for (int x = 0; x < desc.Width; ++x) {
            const size_t cx = static_cast<size_t>(desc.Left + x), cy = static_cast<size_t>(desc.Top + y);
            if (cx < width && cy < height) std::fill_n(&canvas[(cy * width + cx) * 3], 3, 0);
          }
        }
      }
    }
  }
  DGifCloseFile(gif, &code);
  return pictures;
}

bool SameIndexed(const IndexedImage& a, const IndexedImage& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels && a.palette == b.palette;
}

// How many pixels of the RGB picture differ from the indexed one enlarged to 1600x1200, each
// pixel the colour of the indexed pixel under it; -1 when it is not 1600x1200.
long PixelsOffTheEnlargement(const IndexedImage& indexed, const RgbImage& enlarged) {
  if (enlarged.width != 1600 || enlarged.height != 1200) return -1;
  long differing = 0;
  for (int y = 0; y < enlarged.height; ++y) {
    for (int x = 0; x < enlarged.width; ++x) {
      const int index = indexed.pixels[static_cast<size_t>(y * indexed.height / enlarged.height) * indexed.width +
                                       x * indexed.width / enlarged.width];
      const uint8_t* pixel = &enlarged.rgb[(static_cast<size_t>(y) * enlarged.width + x) * 3];
      differing += !std::equal(pixel, pixel + 3, &indexed.palette[index * 3]);
    }
  }
  return differing;
}

class WindowHostTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = MissingTool({"Xvfb", "xdotool", "xprop", "import"});
    if (!missing.empty()) GTEST_SKIP() << missing << " is not installed (scripts/setup.sh test installs it)";
    request_window_close_ = BuiltXTool("request_window_close");
    send_drag_ = BuiltXTool("send_drag_from_gone_window");
    if (request_window_close_.empty() || send_drag_.empty()) GTEST_SKIP() << "the X tools were built without X11";
    dir_ = CaseDir();
    std::string error;
    ASSERT_TRUE(x_.Start(MakeTempDir(std::string("x-") + dir_.substr(dir_.rfind('/') + 1)), "1024x768x24", error))
        << error;
    x_.UseForThisProcess();
    NoLeakChecksInChildren();
  }

  // Starts the font demo with `arguments`, finds its window and follows its title.
  void StartProgram(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {FONTDEMO_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ASSERT_TRUE(run_.Start(dir_, argv));
    window_ = FindWindow(run_.pid());
    ASSERT_FALSE(window_.empty()) << "no window appeared; stderr: " << run_.Err();
    ASSERT_TRUE(titles_.Start(window_, dir_ + "/titles.txt"));
  }

  // Waits for the run's end; the status, or -1 (and a failure) when it did not end.
  int ExitStatus() {
    const ChildResult ended = run_.Wait(kEndSeconds);
    EXPECT_FALSE(ended.timed_out) << "still running after " << kEndSeconds << " s; stderr: " << run_.Err();
    return ended.exit_status;
  }

  bool RequestClose(const std::string& window) {
    return RunProcess({request_window_close_, window}, 20).exit_status == 0;
  }

  // The emulated time of the last refresh in the trace being written.
  unsigned long long TraceTimeNs() {
    const std::vector<std::string> lines = LinesBeingWritten(dir_, "trace.txt");
    return lines.empty() ? 0 : TraceLineTimeNs(lines.back());
  }

  // Waits until the trace being written holds `more` refreshes after those it holds now.
  bool WaitForMoreRefreshes(size_t more) {
    return WaitForRefreshes(dir_, "trace.txt", LinesBeingWritten(dir_, "trace.txt").size() + more);
  }

  std::string request_window_close_, send_drag_;
  std::string dir_;
  VirtualXServer x_;
  ProgramRun run_;
  std::string window_;
  TitleLog titles_;
};

TEST_F(WindowHostTest, OpensANamedWindowShowing4To3AndClosingItEndsTheRunWith125) {
  ASSERT_NO_FATAL_FAILURE(StartProgram({"--present-log", "presents.txt"}));
  EXPECT_EQ(Xdotool({"getwindowname", window_}).out, "fontdemo\n") << "the window's name";

  // A 4:3 picture fills a wide window's height and a tall window's width: from the tall to
  // the wide window it grows by (4 x wide height) / (3 x tall width) across and down, and so
  // does its content box, whatever the content is. A picture stretched to the window would
  // not. Both sizes fit on the 1024x768 screen from its corner.
  Xdotool({"windowmove", "--sync", window_, "0", "0"});
  const auto box_at_size = [&](int width, int height) {
    const size_t presents = LinesBeingWritten(dir_, "presents.txt").size();
    Xdotool({"windowsize", window_, std::to_string(width), std::to_string(height)});
    // Once the window has that size and has presented since, two captures in a row agree.
    Box box, previous;
    WaitUntil([&] {
      Geometry geometry;
      if (!WindowGeometry(window_, geometry) || geometry.width != width || geometry.height != height ||
          LinesBeingWritten(dir_, "presents.txt").size() <= presents) {
        return false;
      }
      previous = box;
      box = ContentBox(dir_, geometry);
      return box.width != 0 && box == previous;
    });
    return box;
  };
  const int wide_width = 1000, wide_height = 600, tall_width = 600, tall_height = 760;
  const Box wide = box_at_size(wide_width, wide_height);
  const Box tall = box_at_size(tall_width, tall_height);
  ASSERT_TRUE(wide.width != 0 && tall.width != 0) << "the window showed nothing but black";
  SCOPED_TRACE("content " + std::to_string(wide.width) + "x" + std::to_string(wide.height) + " in 1000x600, " +
               std::to_string(tall.width) + "x" + std::to_string(tall.height) + " in 600x760");
  EXPECT_TRUE(RatioNear(wide.width, tall.width, 4 * wide_height, 3 * tall_width) &&
              RatioNear(wide.height, tall.height, 4 * wide_height, 3 * tall_width))
      << "the content is not shown at 4:3";

  ASSERT_TRUE(RequestClose(window_));
  EXPECT_EQ(ExitStatus(), 125) << "closing the window";
  const std::vector<std::string> err = SplitLines(run_.Err());
  EXPECT_NE(std::find(err.begin(), err.end(), "fontdemo: window closed; the program was stopped"), err.end())
      << "no 'window closed' line on stderr: " << run_.Err();
}

// A key that reaches the program ends it with its exit code 0.
struct KeyCase {
  const char* name;
  const char* keys;     // --keys, or none: the key is typed on the X server's keyboard
  bool drag_from_gone;  // first a drag from a window that is gone: an X error about it
};

class KeyEndsTheProgramTest : public WindowHostTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(KeyEndsTheProgramTest, WithItsExitCode0) {
  const KeyCase& c = GetParam();
  std::vector<std::string> arguments;
  if (c.keys != nullptr) arguments = {"--keys", c.keys};
  ASSERT_NO_FATAL_FAILURE(StartProgram(arguments));
  // The drag comes before the key: a run it ended would not end with the key's status 0.
  if (c.drag_from_gone) {
    ASSERT_EQ(RunProcess({send_drag_, window_}, 20).exit_status, 0);
  }
  if (c.keys == nullptr) {
    FocusWindow(window_);
    ASSERT_TRUE(Press("space"));
  }
  EXPECT_EQ(ExitStatus(), 0) << "stderr: " << run_.Err();
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyEndsTheProgramTest,
                         testing::Values(KeyCase{"FromTheKeyScript", "2:tap:space", false},
                                         KeyCase{"TypedIntoTheWindow", nullptr, false},
                                         KeyCase{"TypedAfterADragFromAWindowThatIsGone", nullptr, true}),
                         [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(WindowHostTest, HostKeysNeverReachTheProgramAndTheirScreenshotsShowItsPicture) {
  const std::string capture = dir_ + "/capture";
  // In sharp the -4x3 screenshot is the indexed picture in 5 x 6 blocks; after Ctrl+F7 it is
  // the crt view screenshot.
  ASSERT_NO_FATAL_FAILURE(StartProgram({"--capture-dir", capture, "--look", "sharp", "--trace", "trace.txt"}));
  FocusWindow(window_);
  const std::string stdout_path = dir_ + "/stdout";
  const std::string shot = capture + "/fontdemo-0001.png", shot_4x3 = capture + "/fontdemo-0001-4x3.png";
  ASSERT_TRUE(Press("ctrl+F5"));
  EXPECT_TRUE(WaitForLine(stdout_path, "fontdemo: screenshot \"" + shot + "\" (and \"" + shot_4x3 + "\")"))
      << "no screenshot line on stdout: " << run_.Out() << run_.Err();
  EXPECT_TRUE(titles_.WaitFor("fontdemo - screenshot fontdemo-0001.png"))
      << "no screenshot note in the title; " << titles_.SeenText();
  // The note of each key, in turn: each key was seen by the host.
  const struct {
    const char* chord;
    const char* note;
  } steps[] = {{"ctrl+F12", "speed 125%"},
               {"ctrl+F11", "speed 100%"},
               {"alt+Pause", "paused"},
               {"alt+Pause", "resumed"},
               {"ctrl+F7", "look crt"}};
  for (const auto& step : steps) {
    ASSERT_TRUE(Press(step.chord));
    EXPECT_TRUE(titles_.WaitFor(std::string("fontdemo - ") + step.note))
        << step.chord << " did not show '" << step.note << "' in the title; " << titles_.SeenText();
  }
  // The second screenshot in the look Ctrl+F7 switched to.
  const std::string crt_4x3 = capture + "/fontdemo-0002-4x3.png";
  ASSERT_TRUE(Press("ctrl+F5"));
  EXPECT_TRUE(
      WaitForLine(stdout_path, "fontdemo: screenshot \"" + capture + "/fontdemo-0002.png\" (and \"" + crt_4x3 + "\")"))
      << "no second screenshot line on stdout: " << run_.Out() << run_.Err();
  ASSERT_TRUE(Press("alt+Return"));
  ASSERT_TRUE(Press("alt+Return"));
  const std::string gif = capture + "/fontdemo-0001.gif";
  ASSERT_TRUE(Press("ctrl+F6"));
  EXPECT_TRUE(WaitForLine(stdout_path, "fontdemo: recording \"" + gif + "\"")) << "Ctrl+F6 started no recording";
  // Refreshes that the recording takes in.
  EXPECT_TRUE(WaitForMoreRefreshes(35));
  ASSERT_TRUE(Press("ctrl+F6"));
  EXPECT_TRUE(WaitForLine(stdout_path, "fontdemo: recorded \"" + gif + "\"")) << "Ctrl+F6 did not end the recording";
  // The host took every key by now; a key that had reached the program would have been read
  // within these refreshes.
  EXPECT_TRUE(WaitForMoreRefreshes(35));
  EXPECT_TRUE(run_.Running())
      << "a host key reached the program, which ended; Ctrl+F5, Ctrl+F6, Ctrl+F7, Ctrl+F11, Ctrl+F12, Alt+Pause "
         "and Alt+Enter may not; stderr: "
      << run_.Err();
  ASSERT_TRUE(Press("space"));
  EXPECT_EQ(ExitStatus(), 0) << "a key after the host keys";

  std::string error;
  IndexedImage picture;
  ASSERT_TRUE(ReadIndexedPng(shot, picture, error)) << error;
  const std::set<int> used(picture.pixels.begin(), picture.pixels.end());
  EXPECT_EQ(picture.width, 320);
  EXPECT_EQ(picture.height, 200);
  for (const int colour : {9, 13, 14, 15}) {
    EXPECT_EQ(used.count(colour), 1u) << "the four lines' colour " << colour;
  }
  EXPECT_EQ(std::vector<uint8_t>(picture.palette.begin() + 15 * 3, picture.palette.begin() + 16 * 3),
            std::vector<uint8_t>({255, 255, 255}))
      << "entry 15 is white";

  const std::string reference = dir_ + "/reference.png";
  const ProcessResult headless =
      RunProcess({FONTDEMO_BINARY, "--headless", "--keys", "1:tap:space", "--screenshot", "0.5:" + reference});
  ASSERT_EQ(headless.exit_status, 0) << "the headless reference run failed: " << headless.err;
  IndexedImage expected;
  ASSERT_TRUE(ReadIndexedPng(reference, expected, error)) << error;
  EXPECT_TRUE(SameIndexed(picture, expected)) << "the screenshot differs from the headless picture";

  RgbImage blocks;
  ASSERT_TRUE(ReadRgbPng(shot_4x3, blocks, error)) << error;
  EXPECT_EQ(PixelsOffTheEnlargement(picture, blocks), 0)
      << "with --look sharp the -4x3 screenshot is the picture at 1600x1200 in blocks (-1: " << blocks.width << "x"
      << blocks.height << ")";

  const std::string reference_crt = dir_ + "/reference-crt.png";
  const ProcessResult headless_crt = RunProcess({FONTDEMO_BINARY, "--headless", "--keys", "1:tap:space", "--look",
                                                 "crt", "--view-screenshot", "0.5:" + reference_crt});
  ASSERT_EQ(headless_crt.exit_status, 0) << "the headless crt reference run failed: " << headless_crt.err;
  RgbImage crt, expected_crt;
  ASSERT_TRUE(ReadRgbPng(crt_4x3, crt, error)) << error;
  ASSERT_TRUE(ReadRgbPng(reference_crt, expected_crt, error)) << error;
  EXPECT_TRUE(crt.width == expected_crt.width && crt.height == expected_crt.height && crt.rgb == expected_crt.rgb)
      << "after Ctrl+F7 the -4x3 screenshot is not the crt view screenshot";

  EXPECT_GE(GifFrameCount(gif), 1) << gif << " is no GIF";
}

TEST_F(WindowHostTest, AltPauseStopsEmulatedTime) {
  // The key is due at 3 s of emulated time; paused at about 1 s, the program is still there
  // after 4 s on the window's own clock, and after the resume it still needs the rest of its
  // 3 s.
  ASSERT_NO_FATAL_FAILURE(StartProgram({"--keys", "3:tap:space", "--look", "sharp", "--trace", "trace.txt"}));
  FocusWindow(window_);
  ASSERT_TRUE(WaitUntil([&] { return TraceTimeNs() >= 1000000000; }));
  ASSERT_TRUE(Press("alt+Pause"));
  ASSERT_TRUE(titles_.WaitFor("fontdemo - paused")) << "no 'paused' in the title; " << titles_.SeenText();
  const unsigned long long paused_ns = TraceTimeNs();
  const size_t paused_refreshes = LinesBeingWritten(dir_, "trace.txt").size();
  ASSERT_LT(paused_ns, 2500000000u) << "the pause came too late for its key at 3 s to wait for it";
  // Two notes in the title, each shown for two seconds on the window's clock, come and go.
  for (const char* look : {"crt", "sharp"}) {
    ASSERT_TRUE(Press("ctrl+F7"));
    ASSERT_TRUE(titles_.WaitFor(std::string("fontdemo - look ") + look)) << titles_.SeenText();
    ASSERT_TRUE(titles_.WaitFor("fontdemo - paused")) << "the note did not go; " << titles_.SeenText();
  }
  EXPECT_TRUE(run_.Running()) << "the program ended while paused (its key was due at 3 s, the pause came at "
                              << paused_ns / 1000000 << " ms)";
  EXPECT_LE(LinesBeingWritten(dir_, "trace.txt").size(), paused_refreshes + 1) << "refreshes went on while paused";
  const double resumed = MonotonicSeconds();
  ASSERT_TRUE(Press("alt+Pause"));
  const int status = ExitStatus();
  const long ran_ms = static_cast<long>((MonotonicSeconds() - resumed) * 1000);
  // What is left of the 3 s after the refresh the pause began at (the one after the last
  // in the trace then).
  const long left_ms = 3000 - static_cast<long>(paused_ns / 1000000) - 50;
  EXPECT_EQ(status, 0) << "after Alt+Pause again";
  EXPECT_GE(ran_ms, left_ms) << "after Alt+Pause again it ended " << ran_ms << " ms later; its key was " << left_ms
                             << " ms of emulated time away";
}

TEST_F(WindowHostTest, ClosingThePausedWindowEndsTheRunWith125) {
  ASSERT_NO_FATAL_FAILURE(StartProgram({}));
  FocusWindow(window_);
  ASSERT_TRUE(Press("alt+Pause"));
  ASSERT_TRUE(titles_.WaitFor("fontdemo - paused")) << "no 'paused' in the title; " << titles_.SeenText();
  ASSERT_TRUE(RequestClose(window_));
  EXPECT_EQ(ExitStatus(), 125) << "closing the paused window";
}

TEST_F(WindowHostTest, PauseOnFocusLossHoldsTheKeyScriptUntilTheFocusComesBack) {
  // Another window, open before, takes the focus at about 1 s: the program's key, due at 3 s,
  // waits until the focus comes back.
  ProgramRun other;
  const std::string other_dir = dir_ + "/other";
  std::filesystem::create_directories(other_dir);
  ASSERT_TRUE(other.Start(other_dir, {FONTDEMO_BINARY, "--look", "sharp"}));
  const std::string other_window = FindWindow(other.pid());
  ASSERT_FALSE(other_window.empty()) << "no window for the other program: " << other.Err();
  TitleLog other_titles;
  ASSERT_TRUE(other_titles.Start(other_window, dir_ + "/other-titles.txt"));
  ASSERT_NO_FATAL_FAILURE(StartProgram({"--pause-on-focus-loss", "--keys", "3:tap:space", "--trace", "trace.txt"}));
  FocusWindow(window_);
  ASSERT_TRUE(WaitUntil([&] { return TraceTimeNs() >= 1000000000; }));
  FocusWindow(other_window);
  EXPECT_TRUE(titles_.WaitFor("fontdemo - paused")) << "no pause on focus loss; " << titles_.SeenText();
  const unsigned long long paused_ns = TraceTimeNs();
  ASSERT_LT(paused_ns, 2500000000u) << "the focus went too late for the key at 3 s to wait for it";
  // The other window's notes, two seconds each on its clock, come and go meanwhile.
  for (const char* look : {"crt", "sharp"}) {
    ASSERT_TRUE(Press("ctrl+F7"));
    ASSERT_TRUE(other_titles.WaitFor(std::string("fontdemo - look ") + look)) << other_titles.SeenText();
    ASSERT_TRUE(other_titles.WaitFor("fontdemo")) << "the note did not go; " << other_titles.SeenText();
  }
  EXPECT_TRUE(run_.Running()) << "the program ended while its window had no focus";
  FocusWindow(window_);
  EXPECT_EQ(ExitStatus(), 0) << "with the focus back it runs on and ends with status 0";
  other.Signal(SIGTERM);
  other.Wait(kEndSeconds);
}

TEST_F(WindowHostTest, AnUnwritableCaptureFolderGivesOneLineAndTheRunGoesOn) {
  const std::string plain_file = dir_ + "/plain-file";
  std::ofstream(plain_file) << "not a folder\n";
  ASSERT_NO_FATAL_FAILURE(StartProgram({"--capture-dir", plain_file + "/capture"}));
  FocusWindow(window_);
  ASSERT_TRUE(Press("ctrl+F5"));
  EXPECT_TRUE(WaitUntil([&] { return !run_.Err().empty(); })) << "no line on stderr";
  EXPECT_TRUE(run_.Running()) << "the failed screenshot ended the run; stderr: " << run_.Err();
  ASSERT_TRUE(Press("space"));
  EXPECT_EQ(ExitStatus(), 0) << "after the failed screenshot";
  const std::string err = run_.Err();
  const size_t reason = err.find("no screenshot: ");
  EXPECT_TRUE(SplitLines(err).size() == 1 && reason != std::string::npos &&
              err.find("plain-file", reason) != std::string::npos)
      << "unwritable capture folder: stderr '" << err << "'";
  EXPECT_EQ(ReadFileBytes(plain_file), "not a folder\n") << "the file in the folder's place changed";
}

// A stopped run's recording: window_outputs_test.cpp.
TEST_F(WindowHostTest, RecordGivesTheFramesAndDelaysOfAHeadlessRecording) {
  const std::string window_gif = dir_ + "/window.gif", headless_gif = dir_ + "/headless.gif";
  ASSERT_TRUE(run_.Start(dir_, {FONTDEMO_BINARY, "--record", window_gif, "--keys", "1:tap:space"}));
  ASSERT_EQ(ExitStatus(), 0) << "--record in the window; stderr: " << run_.Err();
  const std::vector<std::string> err = SplitLines(run_.Err());
  EXPECT_NE(std::find(err.begin(), err.end(), "fontdemo: recorded \"" + window_gif + "\""), err.end()) << run_.Err();
  const ProcessResult headless =
      RunProcess({FONTDEMO_BINARY, "--headless", "--record", headless_gif, "--keys", "1:tap:space"});
  ASSERT_EQ(headless.exit_status, 0) << headless.err;
  const GifPictures shown = ReadGifPictures(window_gif), expected = ReadGifPictures(headless_gif);
  ASSERT_TRUE(shown.read && expected.read);
  EXPECT_EQ(shown.delays, expected.delays) << "the window's recording differs from the headless one";
  EXPECT_TRUE(shown.canvases == expected.canvases) << "the window's recording differs from the headless one";
  EXPECT_FALSE(shown.canvases.empty());
}

}  // namespace
