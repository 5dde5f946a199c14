// The window shows what a view screenshot of the same moment at its size shows, in either
// look and with either kind of renderer: the intro started in one look (--look) and paused
// on a refresh of its title scene, its window at --window-scale 5 (1600x1200) read back from
// a virtual X server large enough not to shrink it, then Ctrl+F7 and the window read again.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "harness/child_process.h"
#include "harness/test_files.h"
#include "harness/x_server/virtual_x_server.h"
#include "host/capture/png_file.h"
#include "host/files_and_signals/program_path.h"
#include "host/shared/key_script.h"
#include "tests/support/run_process.h"

namespace {

namespace fs = std::filesystem;

constexpr int kToolSeconds = 20;

bool Xdotool(const std::vector<std::string>& arguments, std::string* out = nullptr) {
  std::vector<std::string> argv = {FindOnPath("xdotool")};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const ProcessResult result = RunProcess(argv, kToolSeconds);
  if (out != nullptr) *out = result.out;
  return result.exit_status == 0;
}

std::string WindowTitle(const std::string& window) {
  std::string title;
  if (!Xdotool({"getwindowname", window}, &title)) return "";
  while (!title.empty() && title.back() == '\n') title.pop_back();
  return title;
}

// The lines of the output a run is still writing: its temporary beside `path`.
std::vector<std::string> LinesBeingWritten(const std::string& path) {
  const fs::path target(path);
  const std::string prefix = "." + target.filename().string() + ".";
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(target.parent_path(), error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) != 0 || name.size() < 8 || name.substr(name.size() - 8) != ".partial") continue;
    std::vector<std::string> lines;
    std::istringstream text(ReadFileBytes(entry.path().string()));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }
  return {};
}

// The window's picture as the X server holds it.
bool CaptureWindow(const std::string& window, const std::string& path, RgbImage& image, std::string& error) {
  const std::string import = FindOnPath("import");
  const ProcessResult result = RunProcess({import, "-window", window, "png:" + path}, kToolSeconds);
  if (result.exit_status != 0) {
    error = "import failed: " + result.err;
    return false;
  }
  return ReadRgbPng(path, image, error);
}

// The share of pixels where some colour is more than `levels` apart.
double ShareApart(const RgbImage& a, const RgbImage& b, int levels) {
  size_t apart = 0;
  for (size_t i = 0; i + 2 < a.rgb.size(); i += 3) {
    for (size_t c = 0; c < 3; ++c) {
      if (std::abs(static_cast<int>(a.rgb[i + c]) - static_cast<int>(b.rgb[i + c])) > levels) {
        ++apart;
        break;
      }
    }
  }
  return static_cast<double>(apart) / static_cast<double>(a.rgb.size() / 3);
}

double ShareLit(const RgbImage& image) {
  size_t lit = 0;
  for (size_t i = 0; i + 2 < image.rgb.size(); i += 3) lit += image.rgb[i] + image.rgb[i + 1] + image.rgb[i + 2] > 48;
  return static_cast<double>(lit) / static_cast<double>(image.rgb.size() / 3);
}

struct RendererCase {
  const char* name;
  const char* driver;      // SDL_RENDER_DRIVER, or none: the window's own choice (software under Xvfb)
  const char* first_look;  // --look; Ctrl+F7 then switches to the other
  const char* second_look;
};

void PrintTo(const RendererCase& c, std::ostream* out) { *out << c.name << ", " << c.first_look << " first"; }

class WindowLookTest : public testing::TestWithParam<RendererCase> {};

TEST_P(WindowLookTest, ShowsTheViewScreenshotOfTheSameMomentInEitherLook) {
  const RendererCase& c = GetParam();
  for (const char* tool : {"Xvfb", "xdotool", "import"}) {
    if (FindOnPath(tool).empty()) GTEST_SKIP() << tool << " is not installed (scripts/setup.sh test installs it)";
  }
  const std::string dir = MakeTempDir(std::string("window-look-") + c.name);
  VirtualXServer screen;
  std::string error;
  ASSERT_TRUE(screen.Start(dir, "1800x1400x24", error)) << error;
  screen.UseForThisProcess();
  if (c.driver != nullptr) {
    setenv("SDL_RENDER_DRIVER", c.driver, 1);
  } else {
    unsetenv("SDL_RENDER_DRIVER");
  }
  const std::string trace = dir + "/trace.txt", present_log = dir + "/presents.txt";
  ChildProcess window_run;
  ASSERT_TRUE(window_run.Start({INTRO_BINARY, "--window-scale", "5", "--look", c.first_look, "--trace", trace,
                                "--present-log", present_log, "--until", "600"},
                               Stream::File(dir + "/window.out"), Stream::File(dir + "/window.err")));
  unsetenv("SDL_RENDER_DRIVER");
  std::string found;
  ASSERT_TRUE(WaitUntil([&] {
    return Xdotool({"search", "--onlyvisible", "--name", "^intro"}, &found) && !found.empty();
  })) << ReadFileBytes(dir + "/window.err");
  const std::string window = found.substr(0, found.find('\n'));
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", window}));
  // Into the title scene, lit, then Alt+Pause: the picture stands still.
  ASSERT_TRUE(WaitUntil([&] { return LinesBeingWritten(trace).size() >= 200; }));
  ASSERT_TRUE(Xdotool({"key", "alt+Pause"}));
  ASSERT_TRUE(WaitUntil([&] { return WindowTitle(window) == "intro - paused"; })) << WindowTitle(window);
  // The refresh on show is the last one presented (a pause presents the refresh it began at).
  const std::vector<std::string> presents = LinesBeingWritten(present_log);
  ASSERT_FALSE(presents.empty());
  const std::string shown_number = presents.back().substr(presents.back().find(' ') + 1);
  RgbImage first_window, second_window;
  ASSERT_TRUE(CaptureWindow(window, dir + "/window-first.png", first_window, error)) << error;
  ASSERT_TRUE(Xdotool({"key", "ctrl+F7"}));
  ASSERT_TRUE(WaitUntil([&] { return WindowTitle(window) == std::string("intro - look ") + c.second_look; }))
      << WindowTitle(window);
  // The note comes with the redraw in the new look; a capture that still shows the first is
  // taken again.
  ASSERT_TRUE(WaitUntil([&] {
    return CaptureWindow(window, dir + "/window-second.png", second_window, error) &&
           ShareApart(second_window, first_window, 2) > 0.1;
  })) << "the window did not change to "
      << c.second_look;
  // The trace takes a refresh in after its pause: resumed, the refresh on show comes in.
  ASSERT_TRUE(Xdotool({"key", "alt+Pause"}));
  std::string shown_trace_line;
  ASSERT_TRUE(WaitUntil([&] {
    for (const std::string& line : LinesBeingWritten(trace)) {
      if (line.substr(0, line.find('\t')) == shown_number) shown_trace_line = line;
    }
    return !shown_trace_line.empty();
  })) << "refresh "
      << shown_number << " is not in the trace";
  window_run.Signal(SIGTERM);
  window_run.Wait(60);
  std::istringstream fields(shown_trace_line);
  uint64_t number = 0, time_ns = 0;
  fields >> number >> time_ns;

  for (const char* look : {c.first_look, c.second_look}) {
    SCOPED_TRACE(look);
    const std::string view = dir + "/view-" + look + ".png", headless_trace = dir + "/headless-" + look + ".txt";
    const ProcessResult headless =
        RunProcess({INTRO_BINARY, "--headless", "--look", look, "--view-screenshot", SecondsText(time_ns) + ":" + view,
                    "--trace", headless_trace, "--until", SecondsText(time_ns + 100000000)});
    ASSERT_EQ(headless.exit_status, 124) << headless.err;
    // The same refresh, to its pixels and colours.
    EXPECT_NE(ReadFileBytes(headless_trace).find(shown_trace_line + "\n"), std::string::npos) << shown_trace_line;
    RgbImage expected;
    ASSERT_TRUE(ReadRgbPng(view, expected, error)) << error;
    const RgbImage& shown = look == c.first_look ? first_window : second_window;
    ASSERT_EQ(shown.width, 1600);
    ASSERT_EQ(shown.height, 1200);
    ASSERT_EQ(expected.width, 1600);
    ASSERT_EQ(expected.height, 1200);
    EXPECT_GT(ShareLit(shown), 0.2) << "the title scene is lit";
    EXPECT_LE(ShareApart(shown, expected, 2), 0.005) << "refresh " << number;
  }
}

INSTANTIATE_TEST_SUITE_P(Renderers, WindowLookTest,
                         testing::Values(RendererCase{"software", nullptr, "crt", "sharp"},
                                         RendererCase{"opengl", "opengl", "sharp", "crt"}),
                         [](const testing::TestParamInfo<RendererCase>& info) { return std::string(info.param.name); });

}  // namespace
