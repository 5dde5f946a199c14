// The scenario runner: the intro binary, headless, with its captures in a fresh directory.
#include "tests/support/intro_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/run_logs.h"
#include "tests/support/run_process.h"

namespace {

// A debug build runs several emulated seconds in one wall second; this only stops a hang.
constexpr int kWallClockLimitSeconds = 300;

// A picture that cannot be read fails the current test without stopping it: the caller still gets
// an image, in whatever state the reader left it.
IndexedImage ReadImage(const std::string& path) {
  IndexedImage image;
  std::string error;
  if (!ReadIndexedPng(path, image, error)) ADD_FAILURE() << "cannot read " << path << ": " << error;
  return image;
}

}  // namespace

// Items become time:action:key with commas between them and keep the order given. No keys give "",
// and RunIntro then leaves --keys out.
std::string KeyScript(const std::vector<KeyAction>& keys) {
  std::string script;
  for (const KeyAction& k : keys) {
    if (!script.empty()) script += ',';
    script += SecondsText(k.time_ns) + ":" + k.action + ":" + k.key;
  }
  return script;
}

// Checks neither exit status nor timeout: both are handed to the caller to judge, along with
// whatever the logs hold.
IntroRun RunIntro(const std::string& name, const IntroRunRequest& request) {
  IntroRun run;
  run.dir = MakeTempDir(name);
  // Frame captures take tens of megabytes; nothing of a run is kept after its checks.
  run.dir_remover = std::shared_ptr<void>(nullptr, [dir = run.dir](void*) {
    // This deleter runs although the pointer is null, because a shared_ptr given a deleter calls
    // it for the last owner. It holds its own copy of the path, and the error code keeps a failed
    // removal from throwing.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  });
  std::vector<std::string> argv = {INTRO_BINARY,  "--headless",
                                   "--cycles",    std::to_string(kScenarioCyclesPerMs),
                                   "--video-bus", "none",
                                   "--until",     SecondsText(request.until_ns),
                                   "--trace",     run.dir + "/trace.txt",
                                   "--port-log",  run.dir + "/ports.txt"};
  if (!request.keys.empty()) argv.insert(argv.end(), {"--keys", KeyScript(request.keys)});
  if (request.keep_frames) argv.insert(argv.end(), {"--frames", run.dir + "/frames"});
  if (request.memory_kb != 0) argv.insert(argv.end(), {"--memory", std::to_string(request.memory_kb)});
  // Files are numbered by place in the request, not by time, which is how Screenshot(i) finds them
  // again.
  for (size_t i = 0; i < request.screenshot_times_ns.size(); ++i) {
    argv.insert(argv.end(), {"--screenshot", SecondsText(request.screenshot_times_ns[i]) + ":" + run.dir + "/shot" +
                                                 std::to_string(i) + ".png"});
  }
  const ProcessResult result = RunProcess(argv, kWallClockLimitSeconds);
  run.exit_status = result.exit_status;
  run.timed_out = result.timed_out;
  run.out = result.out;
  run.err = result.err;
  // The logs are read only after RunProcess has returned.
  run.trace = ReadTrace(run.dir + "/trace.txt");
  run.reads = ReadPortLog(run.dir + "/ports.txt");
  return run;
}

IndexedImage IntroRun::Frame(uint64_t number) const {
  char name[32];
  // Six digits with leading zeros: refresh 42 is /frames/000042.png.
  std::snprintf(name, sizeof name, "/frames/%06llu.png", static_cast<unsigned long long>(number));
  return ReadImage(dir + name);
}

IndexedImage IntroRun::Screenshot(size_t i) const { return ReadImage(dir + "/shot" + std::to_string(i) + ".png"); }

Rgb PaletteColor(const IndexedImage& image, int index) {
  // 256 entries of three bytes make 768. A shorter palette gives -1s, which equal no 6-bit colour,
  // instead of a read past the end.
  if (image.palette.size() < 768) return {-1, -1, -1};
  // 8-bit components lose their two low bits: 170 becomes 42 and 255 becomes 63.
  return {image.palette[index * 3] >> 2, image.palette[index * 3 + 1] >> 2, image.palette[index * 3 + 2] >> 2};
}

int BrightestComponent(const IndexedImage& image, int first, int last) {
  // Starting from 0 means that an empty range, or a palette too short to read, counts as black.
  int brightest = 0;
  for (int i = first; i <= last; ++i) {
    const Rgb c = PaletteColor(image, i);
    brightest = std::max({brightest, c.red, c.green, c.blue});
  }
  return brightest;
}

// Expects reads in time order. A read at exactly time_ns does not count as after it: times 10, 20,
// 30 with 20 give index 2.
size_t FirstReadAfter(const std::vector<PortSample>& reads, uint64_t time_ns) {
  size_t i = 0;
  while (i < reads.size() && reads[i].time_ns <= time_ns) ++i;
  return i;
}
