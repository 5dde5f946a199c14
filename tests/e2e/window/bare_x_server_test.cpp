// The window on an X server of its own (Xvfb) with no window manager, as on a kiosk or a
// bare X: a stop signal and the server's end that come close together, in either order,
// end the run within a bounded time with the status of the first and its outputs kept; and
// fullscreen, which no window manager acts on here, covers the screen with the whole picture
// (and where a manager runs and ignores the request, the whole picture shows in the window).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>

#include "harness/child_process.h"
#include "harness/test_files.h"
#include "harness/x_server/virtual_x_server.h"
#include "host/capture/png_file.h"
#include "tests/support/run_process.h"

namespace {

bool HaveTool(const std::string& name) {
  return RunChild({"/bin/sh", "-c", "command -v " + name}, Stream::Captured(), Stream::Captured(), 20).exit_status == 0;
}

size_t LineCount(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

// The lines of the output named `name` in `dir` so far: its temporary while it is written.
size_t LinesSoFar(const std::string& dir, const std::string& name) {
  for (const std::string& entry : FileNamesIn(dir)) {
    if (entry.rfind("." + name + ".", 0) == 0) return LineCount(ReadFileBytes(dir + "/" + entry));
  }
  return 0;
}

// The window of the process `pid` once it is mapped, or "".
std::string FindWindow(const VirtualXServer& x, int pid) {
  std::string window;
  WaitUntil([&] {
    const ChildResult found = RunChild(x.On({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}),
                                       Stream::Captured(), Stream::Captured(), 20);
    window = found.out.substr(0, found.out.find('\n'));
    return !window.empty();
  });
  return window;
}

bool WindowTitleIs(const VirtualXServer& x, const std::string& window, const std::string& title) {
  return WaitUntil([&] {
    return RunChild(x.On({"xdotool", "getwindowname", window}), Stream::Captured(), Stream::Captured(), 20).out ==
           title + "\n";
  });
}

enum class First { kStopSignal, kServerEnd };

struct RaceCase {
  First first;
  int distance_ms;
  bool paused;
};

void PrintTo(const RaceCase& c, std::ostream* out) {
  *out << (c.first == First::kStopSignal ? "signal" : "server") << " first, " << c.distance_ms << " ms"
       << (c.paused ? ", paused" : "");
}

class StopAndServerEndTest : public testing::TestWithParam<RaceCase> {};

TEST_P(StopAndServerEndTest, EndsInTimeWithTheFirstOnesStatusAndKeepsItsOutputs) {
  const RaceCase& c = GetParam();
  if (!HaveTool("Xvfb") || (c.paused && !HaveTool("xdotool"))) GTEST_SKIP() << "needs Xvfb (and xdotool)";
  const std::string dir = MakeTempDir("stop-and-server-end");
  VirtualXServer x;  // and nothing else on it: no window manager
  std::string error;
  ASSERT_TRUE(x.Start(dir, "1024x768x24", error)) << error;
  ChildProcess run;
  // A sanitizer build's leak check would find the X libraries' allocations kept until exit.
  ASSERT_TRUE(run.Start(x.On({"ASAN_OPTIONS=detect_leaks=0", FONTDEMO_BINARY, "--present-log", dir + "/p.txt",
                              "--trace", dir + "/t.txt", "--record", dir + "/r.gif"}),
                        Stream::Captured(), Stream::Captured()));
  // The font demo's picture stands still once drawn: the log has its presents, the trace grows.
  ASSERT_TRUE(WaitUntil([&] { return LinesSoFar(dir, "t.txt") >= 20 && LinesSoFar(dir, "p.txt") >= 1; }))
      << "the window never presented";
  if (c.paused) {
    const std::string window = FindWindow(x, run.pid());
    ASSERT_FALSE(window.empty());
    RunChild(x.On({"xdotool", "windowfocus", "--sync", window}), Stream::Captured(), Stream::Captured(), 20);
    RunChild(x.On({"xdotool", "key", "alt+Pause"}), Stream::Captured(), Stream::Captured(), 20);
    ASSERT_TRUE(WindowTitleIs(x, window, "fontdemo - paused"));
  }
  const auto distance = std::chrono::milliseconds(c.distance_ms);
  if (c.first == First::kStopSignal) {
    run.Signal(SIGTERM);
    std::this_thread::sleep_for(distance);
    x.Kill(false);
  } else {
    x.Kill(true);
    std::this_thread::sleep_for(distance);
    run.Signal(SIGTERM);
  }
  ChildResult ended = run.Wait(20);
  ASSERT_FALSE(ended.timed_out) << "still running 20 s after; " << ended.err;
  const std::string signal_line = "fontdemo: terminated (SIGTERM); the program was stopped\n";
  const std::string server_line = "fontdemo: the X server went away; the program was stopped\n";
  // The stop's line, then the recording's.
  const size_t first_line = ended.err.find('\n') + 1;
  const std::string recorded = ended.err.substr(first_line);
  EXPECT_EQ(recorded.rfind("fontdemo: recorded \"" + dir + "/r.gif\", up to ", 0), 0u) << ended.err;
  EXPECT_EQ(LineCount(recorded), 1u) << ended.err;
  const std::string gif = ReadFileBytes(dir + "/r.gif");
  EXPECT_TRUE(gif.rfind("GIF89a", 0) == 0 && !gif.empty() && gif.back() == ';') << "the recording is kept, complete";
  ended.err.resize(first_line);
  // Sent together, either may be seen first; a few milliseconds apart, the first one counts.
  if (c.distance_ms == 0) {
    EXPECT_TRUE(ended.exit_status == 143 || ended.exit_status == 125) << ended.exit_status << " " << ended.err;
    EXPECT_TRUE(ended.err == (ended.exit_status == 143 ? signal_line : server_line)) << ended.err;
  } else if (c.first == First::kStopSignal) {
    EXPECT_EQ(ended.exit_status, 143) << ended.err;
    EXPECT_EQ(ended.err, signal_line);
  } else {
    EXPECT_EQ(ended.exit_status, 125) << ended.err;
    EXPECT_EQ(ended.err, server_line);
  }
  EXPECT_GE(LineCount(ReadFileBytes(dir + "/p.txt")), 1u) << "the present log is kept";
  EXPECT_GE(LineCount(ReadFileBytes(dir + "/t.txt")), 20u) << "the trace is kept";
  for (const std::string& name : FileNamesIn(dir)) {
    EXPECT_EQ(name.find("partial"), std::string::npos) << "left behind: " << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Distances, StopAndServerEndTest,
                         testing::Values(RaceCase{First::kStopSignal, 0, false}, RaceCase{First::kStopSignal, 5, false},
                                         RaceCase{First::kStopSignal, 15, false},
                                         RaceCase{First::kStopSignal, 30, false}, RaceCase{First::kServerEnd, 5, false},
                                         RaceCase{First::kServerEnd, 15, false}, RaceCase{First::kServerEnd, 30, false},
                                         RaceCase{First::kStopSignal, 0, true}, RaceCase{First::kStopSignal, 5, true},
                                         RaceCase{First::kServerEnd, 5, true}, RaceCase{First::kServerEnd, 30, true}),
                         [](const testing::TestParamInfo<RaceCase>& info) {
                           const RaceCase& c = info.param;
                           return std::string(c.first == First::kStopSignal ? "SignalFirst" : "ServerFirst") +
                                  std::to_string(c.distance_ms) + "ms" + (c.paused ? "Paused" : "");
                         });

// How many pixels of the screen's `width` x `height` area at `left`,`top` differ from the
// 320x200 picture enlarged to that area (each pixel the picture's pixel under its centre, as
// the window draws it); the screen as `import` saw it.
size_t PixelsOffThePicture(const RgbImage& screen, const IndexedImage& picture, int left, int top, int width,
                           int height) {
  size_t differing = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int source_x = (2 * x + 1) * picture.width / (2 * width);
      const int source_y = (2 * y + 1) * picture.height / (2 * height);
      const int index = picture.pixels[static_cast<size_t>(source_y) * picture.width + source_x];
      const uint8_t* pixel = &screen.rgb[(static_cast<size_t>(top + y) * screen.width + left + x) * 3];
      differing += pixel[0] != picture.palette[index * 3] || pixel[1] != picture.palette[index * 3 + 1] ||
                   pixel[2] != picture.palette[index * 3 + 2];
    }
  }
  return differing;
}

struct WindowArea {
  int left, top, width, height;
};

// Waits until the window is at `area` and two captures of the screen in a row agree (it has
// presented there), then tells what differs from the whole picture in it: "" when nothing.
std::string WholePictureIn(const VirtualXServer& x, const std::string& dir, const std::string& window,
                           const IndexedImage& picture, const WindowArea& area) {
  const std::string place = "Position: " + std::to_string(area.left) + "," + std::to_string(area.top);
  const std::string size = "Geometry: " + std::to_string(area.width) + "x" + std::to_string(area.height);
  std::string geometry;
  if (!WaitUntil([&] {
        geometry =
            RunChild(x.On({"xdotool", "getwindowgeometry", window}), Stream::Captured(), Stream::Captured(), 20).out;
        return geometry.find(place) != std::string::npos && geometry.find(size) != std::string::npos;
      })) {
    return "the window is not at " + place + ", " + size + ": " + geometry;
  }
  RgbImage screen, previous;
  std::string error;
  const auto off = [&] { return PixelsOffThePicture(screen, picture, area.left, area.top, area.width, area.height); };
  const bool settled = WaitUntil([&] {
    previous = std::move(screen);
    screen = RgbImage{};
    if (RunChild(x.On({"import", "-window", "root", "PNG24:" + dir + "/screen.png"}), Stream::Captured(),
                 Stream::Captured(), 30)
                .exit_status != 0 ||
        !ReadRgbPng(dir + "/screen.png", screen, error) || screen.width != 1600 || screen.height != 1200) {
      return false;
    }
    return screen.rgb == previous.rgb && off() == 0;
  });
  if (screen.width != 1600 || screen.height != 1200) return "no capture of the 1600x1200 screen: " + error;
  return settled ? "" : std::to_string(off()) + " of the window's pixels are not the picture's";
}

struct FullscreenCase {
  const char* name;
  bool by_option;     // --fullscreen, else Alt+Enter in the open window
  bool idle_manager;  // a window manager runs and ignores the request: the window keeps its size
};

void PrintTo(const FullscreenCase& c, std::ostream* out) { *out << c.name; }

class BareFullscreenTest : public testing::TestWithParam<FullscreenCase> {};

TEST_P(BareFullscreenTest, CoversTheScreenWithTheWholePicture) {
  const FullscreenCase& c = GetParam();
  for (const char* tool : {"Xvfb", "xdotool", "import"}) {
    if (!HaveTool(tool)) GTEST_SKIP() << "needs " << tool;
  }
  const std::string idle_manager = BuiltProgramPath("idle_window_manager");
  if (c.idle_manager && access(idle_manager.c_str(), X_OK) != 0) GTEST_SKIP() << "built without X11";
  const std::string dir = MakeTempDir(std::string("bare-fullscreen-") + c.name);
  const ChildResult reference = RunChild(
      {FONTDEMO_BINARY, "--headless", "--keys", "1:tap:space", "--screenshot", "0.5:" + dir + "/reference.png"},
      Stream::Captured(), Stream::Captured());
  ASSERT_EQ(reference.exit_status, 0) << reference.err;
  IndexedImage picture;
  std::string error;
  ASSERT_TRUE(ReadIndexedPng(dir + "/reference.png", picture, error)) << error;
  ASSERT_EQ(picture.width, 320);

  VirtualXServer x;  // and nothing else on it: no window manager
  ASSERT_TRUE(x.Start(dir, "1600x1200x24", error)) << error;
  ChildProcess manager;
  if (c.idle_manager) {
    ASSERT_TRUE(manager.Start(x.On({idle_manager}), Stream::File(dir + "/manager.out"), Stream::Captured()));
    ASSERT_TRUE(WaitUntil([&] { return ReadFileBytes(dir + "/manager.out") == "ready\n"; }));
  }
  ChildProcess run;
  // In sharp, each screen pixel is the frame's pixel under it, which the check can compute.
  std::vector<std::string> argv = {"ASAN_OPTIONS=detect_leaks=0",
                                   FONTDEMO_BINARY,
                                   "--look",
                                   "sharp",
                                   "--present-log",
                                   dir + "/p.txt",
                                   "--trace",
                                   dir + "/t.txt"};
  if (c.by_option) argv.push_back("--fullscreen");
  ASSERT_TRUE(run.Start(x.On(argv), Stream::Captured(), Stream::Captured()));
  const std::string window = FindWindow(x, run.pid());
  ASSERT_FALSE(window.empty());
  // The picture stands still once drawn (the font demo waits for a key).
  ASSERT_TRUE(WaitUntil([&] { return LinesSoFar(dir, "t.txt") >= 40 && LinesSoFar(dir, "p.txt") >= 1; }));
  if (!c.by_option) {
    const size_t presents = LinesSoFar(dir, "p.txt");
    RunChild(x.On({"xdotool", "windowfocus", "--sync", window}), Stream::Captured(), Stream::Captured(), 20);
    RunChild(x.On({"xdotool", "key", "alt+Return"}), Stream::Captured(), Stream::Captured(), 20);
    ASSERT_TRUE(WaitUntil([&] { return LinesSoFar(dir, "p.txt") > presents; })) << "not drawn again";
  }
  // Without a manager the window covers the screen itself; one that ignores the request
  // leaves it where it was, at 960x720 in the middle.
  const WindowArea windowed = {320, 240, 960, 720};
  const WindowArea whole_screen = {0, 0, 1600, 1200};
  EXPECT_EQ(WholePictureIn(x, dir, window, picture, c.idle_manager ? windowed : whole_screen), "");
  if (!c.by_option) {  // and back
    const size_t presents = LinesSoFar(dir, "p.txt");
    RunChild(x.On({"xdotool", "key", "alt+Return"}), Stream::Captured(), Stream::Captured(), 20);
    ASSERT_TRUE(WaitUntil([&] { return LinesSoFar(dir, "p.txt") > presents; })) << "not drawn again";
    EXPECT_EQ(WholePictureIn(x, dir, window, picture, windowed), "") << "after leaving fullscreen";
  }
  run.Signal(SIGTERM);
  const ChildResult ended = run.Wait(20);
  EXPECT_EQ(ended.exit_status, 143) << ended.err;
}

INSTANTIATE_TEST_SUITE_P(BareX, BareFullscreenTest,
                         testing::Values(FullscreenCase{"FullscreenOption", true, false},
                                         FullscreenCase{"AltEnter", false, false},
                                         FullscreenCase{"IgnoredByTheWindowManager", true, true}),
                         [](const testing::TestParamInfo<FullscreenCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
