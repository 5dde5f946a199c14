// dosbox_speed: how fast INTRO.EXE runs in DOSBox 0.74 at fixed cycle settings, counted in
// emulated time (cost_table/dosbox_speed_run.h says how). Cycles per frame = N x 1000 x pass
// seconds / 201, composition cycles = N x 1000 x flash seconds.
//   dosbox_speed                                  # the table at 8000 ... 60000
//   dosbox_speed --cycles 26800 --passes 2 --json # one setting, as JSON
// Needs dosbox, Xvfb, xdotool and ffmpeg (scripts/setup.sh installs them) and the dos preset's
// build. Every process it starts is ended by its id. Exit status: 0 measured, 1 the
// measurement failed (a line on stderr says why), 2 bad usage.
#include <stdlib.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cost_table/dosbox_capture.h"
#include "cost_table/dosbox_speed_run.h"
#include "harness/dosbox/dosbox_session.h"

int main(int argc, char** argv) {
  CLI::App app{"How fast INTRO.EXE runs in DOSBox at fixed cycle settings, counted in emulated time", "dosbox_speed"};
  std::vector<int> cycles = {8000, 20000, 26800, 40000, 60000};
  int passes = 2;
  double timeout_s = 900;
  std::string dos_bin = DosExecutableDir(), keep;
  bool json = false;
  app.add_option("--cycles", cycles, "fixed cycle settings to measure")
      ->check(CLI::Range(1, 1000000))
      ->capture_default_str();
  app.add_option("--passes", passes, "whole scene passes per setting")
      ->check(CLI::Range(1, 100))
      ->capture_default_str();
  app.add_option("--dos-bin", dos_bin, "folder holding INTRO.EXE")
      ->check(CLI::ExistingDirectory)
      ->capture_default_str();
  app.add_option("--timeout", timeout_s, "seconds allowed per setting")
      ->check(CLI::Range(1.0, 86400.0))
      ->capture_default_str();
  app.add_flag("--json", json, "print the results as JSON instead of a table");
  app.add_option("--keep", keep, "keep the working folders (captures included) under DIR");
  CLI11_PARSE(app, argc, argv);
  const std::string missing = MissingDosBoxSpeedTools();
  if (!missing.empty()) {
    std::fprintf(stderr, "dosbox_speed: %s needed (scripts/setup.sh installs them)\n", missing.c_str());
    return 1;
  }
  std::error_code fs_error;
  if (!keep.empty()) std::filesystem::create_directories(keep, fs_error);
  const char* temp = std::getenv("TMPDIR");
  const std::string root = !keep.empty() ? keep : temp != nullptr ? temp : "/tmp";
  std::vector<SpeedFigures> results;
  for (int setting : cycles) {
    std::string work = root + "/dosbox-speed-" + std::to_string(setting) + "-XXXXXX";
    if (mkdtemp(work.data()) == nullptr) {
      std::fprintf(stderr, "dosbox_speed: cannot make a folder under %s\n", root.c_str());
      return 1;
    }
    SpeedFigures figures;
    std::string error;
    const bool measured = MeasureDosBoxSpeed(work, setting, passes, timeout_s, figures, error, dos_bin);
    if (keep.empty()) std::filesystem::remove_all(work, fs_error);
    if (!measured) {
      std::fprintf(stderr, "dosbox_speed: %s\n", error.c_str());
      return 1;
    }
    if (!keep.empty()) std::fprintf(stderr, "dosbox_speed: %d kept in %s\n", setting, work.c_str());
    if (!json) std::fprintf(stderr, "measured %d\n", setting);
    results.push_back(figures);
  }
  if (!json) {
    std::fputs(FiguresTable(results).c_str(), stdout);
  } else if (results.size() == 1) {
    std::printf("%s\n", FiguresJson(results[0]).c_str());
  } else {
    std::string text = "[\n";
    for (size_t i = 0; i < results.size(); ++i) text += (i ? ",\n" : "") + FiguresJson(results[i]);
    std::printf("%s\n]\n", text.c_str());
  }
  return 0;
}
