// What every kind of output does with what it finds at its path: a new or existing file
// gets the content (an existing one keeps its permissions), a symlink stays a link and the
// file it leads to gets the content, a device or FIFO is written to directly and stays
// what it is, and links planted at the names a temporary could have are never followed.
// Each case runs the program as a user would and decodes what was written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <thread>

#include "harness/test_files.h"
#include "host/capture/png_file.h"
#include "tests/support/recorded_files.h"
#include "tests/support/run_logs.h"
#include "tests/support/run_process.h"

namespace {

namespace fs = std::filesystem;

constexpr int kScanCodeA = 0x1E;  // the poller's exit code for the key below

struct OutputKind {
  const char* name;
  const char* file;  // the target's name in the case's folder, or in its frames folder
  bool in_frames;    // the target is one frame of --frames DIR
  std::vector<std::string> (*arguments)(const std::string& target, const std::string& dir);
  // The bytes (saved at `path`) are a whole output of this kind; the reason when not.
  std::string (*check)(const std::string& path);
};

std::string CheckTrace(const std::string& path) {
  const std::vector<TraceEntry> rows = ReadTrace(path);
  return rows.size() >= 20 ? "" : "a trace of " + std::to_string(rows.size()) + " lines";
}

std::string CheckPortLog(const std::string& path) {
  const std::vector<PortSample> reads = ReadPortLog(path);
  for (const PortSample& read : reads) {
    if (read.value == kScanCodeA) return "";
  }
  return "a port log of " + std::to_string(reads.size()) + " reads without the key";
}

std::string CheckPng(const std::string& path) {
  IndexedImage image;
  std::string error;
  if (!ReadIndexedPng(path, image, error)) return error;
  return image.width == 720 && image.height == 400 ? "" : "a picture of the wrong size";
}

std::string CheckGif(const std::string& path) {
  const int frames = GifFrameCount(path);
  return frames >= 1 ? "" : "a GIF of " + std::to_string(frames) + " frames";
}

std::string CheckVideo(const std::string& path) {
  const int frames = VideoFrameCount(path);
  return frames >= 20 ? "" : "a video of " + std::to_string(frames) + " frames";
}

const OutputKind kKinds[] = {
    {"trace", "run.txt", false,
     [](const std::string& t, const std::string&) {
       return std::vector<std::string>{"--trace", t};
     },
     CheckTrace},
    {"port_log", "ports.txt", false,
     [](const std::string& t, const std::string&) {
       return std::vector<std::string>{"--port-log", t};
     },
     CheckPortLog},
    {"frames", "000005.png", true,
     [](const std::string&, const std::string& dir) {
       return std::vector<std::string>{"--frames", dir + "/frames"};
     },
     CheckPng},
    {"screenshot", "shot.png", false,
     [](const std::string& t, const std::string&) {
       return std::vector<std::string>{"--screenshot", "0.1:" + t};
     },
     CheckPng},
    {"gif", "run.gif", false,
     [](const std::string& t, const std::string&) {
       return std::vector<std::string>{"--record", t};
     },
     CheckGif},
    {"video", "run.mkv", false,
     [](const std::string& t, const std::string&) {
       return std::vector<std::string>{"--record", t};
     },
     CheckVideo},
};

enum class Target { kNew, kExisting, kSymlink, kDevice, kFifo, kPlantedLinks };
const char* TargetName(Target target);
void PrintTo(Target target, std::ostream* out) { *out << TargetName(target); }

const char* TargetName(Target target) {
  switch (target) {
    case Target::kNew: return "new";
    case Target::kExisting: return "existing";
    case Target::kSymlink: return "symlink";
    case Target::kDevice: return "device";
    case Target::kFifo: return "fifo";
    case Target::kPlantedLinks: return "planted_links";
  }
  return "?";
}

// The names a temporary of `name` had, or could be guessed to have.
std::vector<std::string> GuessableTemporaries(const std::string& name) {
  const std::string stem = fs::path(name).stem().string(), extension = fs::path(name).extension().string();
  return {name + ".partial", "." + name + ".partial", stem + ".partial" + extension,
          stem + ".partial" + extension + ".log", name + ".tmp"};
}

// Reads a FIFO to its end on a thread, as a consumer of the output would.
class FifoReader {
 public:
  explicit FifoReader(std::string path) : path_(std::move(path)) {
    thread_ = std::thread([this] {
      const int fd = open(path_.c_str(), O_RDONLY);
      if (fd < 0) return;
      char buffer[65536];
      ssize_t n = 0;
      while ((n = read(fd, buffer, sizeof buffer)) > 0) bytes_.append(buffer, static_cast<size_t>(n));
      close(fd);
    });
  }
  // After the run: a reader still waiting for a writer is let go.
  std::string Finish() {
    const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
    thread_.join();
    return bytes_;
  }

 private:
  std::string path_;
  std::string bytes_;
  std::thread thread_;
};

class OutputTargetTest : public testing::TestWithParam<std::tuple<size_t, Target>> {};

TEST_P(OutputTargetTest, WritesThroughWhatIsThereAndLeavesNothingElse) {
  const OutputKind& kind = kKinds[std::get<0>(GetParam())];
  const Target target = std::get<1>(GetParam());
  if (std::string(kind.name) == "video" && !HaveFfmpeg()) GTEST_SKIP() << kNoFfmpeg;
  const std::string dir = MakeTempDir(std::string("target-") + kind.name + "-" + TargetName(target));
  const std::string folder = kind.in_frames ? dir + "/frames" : dir;
  fs::create_directories(folder);
  fs::create_directories(dir + "/elsewhere");
  const std::string path = folder + "/" + kind.file;
  const std::string real = dir + "/elsewhere/" + kind.file;  // what the symlink leads to
  const std::string victim = dir + "/elsewhere/victim";
  std::ofstream(victim) << "not to be touched";
  std::vector<std::string> planted;
  switch (target) {
    case Target::kNew: break;
    case Target::kExisting:
      std::ofstream(path) << "old";
      fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
      break;
    case Target::kSymlink:
      std::ofstream(real) << "old";
      fs::create_symlink(fs::relative(real, folder), path);
      break;
    case Target::kDevice: fs::create_symlink("/dev/null", path); break;
    case Target::kFifo: ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); break;
    case Target::kPlantedLinks:
      for (const std::string& name : GuessableTemporaries(kind.file)) {
        planted.push_back(name);
        fs::create_symlink(victim, folder + "/" + name);
      }
      break;
  }
  std::unique_ptr<FifoReader> reader;
  if (target == Target::kFifo) reader = std::make_unique<FifoReader>(path);
  std::vector<std::string> argv = {POLLER_BINARY, "--headless", "--keys", "0.3:tap:a", "--until", "2"};
  const std::vector<std::string> more = kind.arguments(path, dir);
  argv.insert(argv.end(), more.begin(), more.end());
  const ProcessResult run = RunProcess(argv);
  const std::string fifo_bytes = reader ? reader->Finish() : "";

  EXPECT_EQ(run.exit_status, kScanCodeA) << run.err;
  EXPECT_EQ(run.err.find("cannot"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFileBytes(victim), "not to be touched");
  switch (target) {
    case Target::kNew:
    case Target::kPlantedLinks: EXPECT_EQ(kind.check(path), ""); break;
    case Target::kExisting:
      EXPECT_EQ(kind.check(path), "");
      EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
      break;
    case Target::kSymlink:
      ASSERT_TRUE(fs::is_symlink(path)) << "the link was replaced";
      EXPECT_EQ(fs::read_symlink(path), fs::relative(real, folder));
      EXPECT_EQ(kind.check(real), "");
      break;
    case Target::kDevice:
      ASSERT_TRUE(fs::is_symlink(path));
      EXPECT_TRUE(fs::is_character_file("/dev/null")) << "/dev/null was replaced";
      break;
    case Target::kFifo: {
      EXPECT_TRUE(fs::is_fifo(path)) << "the FIFO was replaced";
      const std::string copy = dir + "/elsewhere/from-fifo" + fs::path(kind.file).extension().string();
      std::ofstream(copy, std::ios::binary) << fifo_bytes;
      EXPECT_EQ(kind.check(copy), "");
      break;
    }
  }
  for (const std::string& name : planted) {
    EXPECT_TRUE(fs::is_symlink(folder + "/" + name)) << name << " was touched";
  }
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (std::find(planted.begin(), planted.end(), name) != planted.end()) continue;
    EXPECT_EQ(name.find("partial"), std::string::npos) << "left behind: " << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(EveryOutput, OutputTargetTest,
                         testing::Combine(testing::Range<size_t>(0, std::size(kKinds)),
                                          testing::Values(Target::kNew, Target::kExisting, Target::kSymlink,
                                                          Target::kDevice, Target::kFifo, Target::kPlantedLinks)),
                         [](const testing::TestParamInfo<std::tuple<size_t, Target>>& info) {
                           return std::string(kKinds[std::get<0>(info.param)].name) + "_" +
                                  TargetName(std::get<1>(info.param));
                         });

}  // namespace
