// Recordings of headless runs: the GIF holds exactly the pictures the display showed, with
// their palettes and timing; a video has one frame per refresh, is shown at 4:3 and shows the
// captured pictures; bad output paths fail before anything runs and leave no partial file;
// the run's line about its recording names the file once.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>

#include "harness/test_files.h"
#include "host/capture/capture.h"
#include "host/capture/display_canvas.h"
#include "host/capture/png_file.h"
#include "host/look/view_picture.h"
#include "tests/support/recorded_files.h"
#include "tests/support/run_logs.h"
#include "tests/support/run_process.h"

namespace {

constexpr uint64_t kTickNs = 10000000;

// An indexed capture as the frame it shows (its palette back on the DAC's 6 bits), and the
// palette as it stands in the file.
const Frame& CaptureAsFrame(const std::string& png, std::vector<uint8_t>* palette = nullptr) {
  IndexedImage image;
  std::string error;
  EXPECT_TRUE(ReadIndexedPng(png, image, error)) << error;
  static Frame frame;
  frame.width = static_cast<uint16_t>(image.width);
  frame.height = static_cast<uint16_t>(image.height);
  std::copy(image.pixels.begin(), image.pixels.end(), frame.pixels);
  for (int i = 0; i < 768; ++i) frame.dac[i] = static_cast<uint8_t>(image.palette[static_cast<size_t>(i)] >> 2);
  if (palette != nullptr) *palette = image.palette;
  return frame;
}

// A capture as 8-bit RGB on the 640x400 recording canvas.
std::vector<uint8_t> CaptureOnCanvas(const std::string& png) {
  std::vector<uint8_t> palette;
  const Frame& frame = CaptureAsFrame(png, &palette);
  std::vector<uint8_t> canvas;
  FrameToCanvas(frame, canvas);
  std::vector<uint8_t> rgb(canvas.size() * 3);
  for (size_t i = 0; i < canvas.size(); ++i) {
    for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = palette[canvas[i] * 3 + c];
  }
  return rgb;
}

struct GifPicture {
  uint64_t start_tick;
  int delay;
  std::vector<uint8_t> rgb;
};

// Every frame of the GIF composited as a viewer shows it.
std::vector<GifPicture> DecodeGif(const std::string& path, int& width, int& height) {
  int code = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
  EXPECT_NE(gif, nullptr) << GifErrorString(code);
  std::vector<GifPicture> pictures;
  if (gif == nullptr) return pictures;
  EXPECT_EQ(DGifSlurp(gif), GIF_OK);
  width = gif->SWidth;
  height = gif->SHeight;
  std::vector<uint8_t> canvas(static_cast<size_t>(width) * height * 3, 0);
  uint64_t tick = 0;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(gif, i, &control);
    const ColorMapObject* map = image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
    const GifImageDesc& d = image.ImageDesc;
    for (int y = 0; y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        const GifColorType colour = map->Colors[image.RasterBits[y * d.Width + x]];
        uint8_t* out = &canvas[(static_cast<size_t>(d.Top + y) * width + d.Left + x) * 3];
        out[0] = colour.Red;
        out[1] = colour.Green;
        out[2] = colour.Blue;
      }
    }
    pictures.push_back({tick, control.DelayTime, canvas});
    tick += static_cast<uint64_t>(control.DelayTime);
  }
  DGifCloseFile(gif, &code);
  return pictures;
}

TEST(Recording, TheGifHoldsThePicturesTheDisplayShowedWithTheirTiming) {
  const std::string dir = MakeTempDir("record-gif");
  const ProcessResult run =
      RunProcess({INTRO_BINARY, "--headless", "--keys", "1.5:down:esc", "--until", "20", "--record", dir + "/run.gif",
                  "--frames", dir + "/frames", "--trace", dir + "/trace.txt"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const std::vector<TraceEntry> trace = ReadTrace(dir + "/trace.txt");
  ASSERT_GT(trace.size(), 100u);
  std::map<uint64_t, uint64_t> refresh_at_tick;  // tick -> refresh number
  for (const TraceEntry& row : trace)
    refresh_at_tick[(row.time_ns - trace[0].time_ns + kTickNs / 2) / kTickNs] = row.number;

  int width = 0, height = 0;
  const std::vector<GifPicture> pictures = DecodeGif(dir + "/run.gif", width, height);
  ASSERT_EQ(width, 640);
  ASSERT_EQ(height, 400);
  ASSERT_GT(pictures.size(), 50u);
  uint64_t previous_refresh = 0;
  for (size_t i = 0; i < pictures.size(); ++i) {
    SCOPED_TRACE("GIF frame " + std::to_string(i));
    EXPECT_GE(pictures[i].delay, 2) << "browsers stretch shorter delays";
    const auto refresh = refresh_at_tick.find(pictures[i].start_tick);
    ASSERT_NE(refresh, refresh_at_tick.end()) << "no refresh at tick " << pictures[i].start_tick;
    if (i > 0) {
      EXPECT_GT(refresh->second, previous_refresh) << "frames in order";
    }
    previous_refresh = refresh->second;
    char name[32];
    std::snprintf(name, sizeof name, "/%06llu.png", static_cast<unsigned long long>(refresh->second));
    ASSERT_TRUE(pictures[i].rgb == CaptureOnCanvas(dir + "/frames" + name)) << "picture differs from " << name;
  }
  // The whole GIF lasts as long as the run showed pictures, to the 1/100 s.
  const uint64_t total = pictures.back().start_tick + static_cast<uint64_t>(pictures.back().delay);
  const uint64_t shown = (trace.back().time_ns - trace[0].time_ns + kTickNs / 2) / kTickNs;
  EXPECT_NEAR(static_cast<double>(total), static_cast<double>(shown), 2.0);
}

// The capture of a refresh as a video of width x height shows it: the 640x400 canvas in RGB,
// enlarged by nearest neighbour, each video pixel taking the canvas dot under its centre; a
// centre on the border of two dots (1600 wide) takes the left one, as ffmpeg's scaler does.
std::vector<uint8_t> CaptureAtVideoSize(const std::string& png, int width, int height) {
  const std::vector<uint8_t> canvas = CaptureOnCanvas(png);
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int dot_x = ((2 * x + 1) * kCanvasWidth - 1) / (2 * width);
      const int dot_y = ((2 * y + 1) * kCanvasHeight - 1) / (2 * height);
      const size_t from = (static_cast<size_t>(dot_y) * kCanvasWidth + dot_x) * 3;
      std::copy_n(&canvas[from], 3, &rgb[(static_cast<size_t>(y) * width + x) * 3]);
    }
  }
  return rgb;
}

// Video frames `first` and `second` decoded to 8-bit RGB at the stored size, one after the other.
std::vector<uint8_t> DecodeVideoFrames(const std::string& video, int first, int second, const std::string& dir) {
  const std::string out = dir + "/frames.rgb";
  const std::string select = "select=eq(n\\," + std::to_string(first) + ")+eq(n\\," + std::to_string(second) + ")";
  const ProcessResult decode = RunProcess({"/usr/bin/ffmpeg", "-v", "error", "-y", "-i", video, "-vf", select, "-vsync",
                                           "passthrough", "-f", "rawvideo", "-pix_fmt", "rgb24", out});
  EXPECT_EQ(decode.exit_status, 0) << decode.err;
  const std::string bytes = ReadFileBytes(out);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::string ProbeVideo(const std::string& video) {
  const ProcessResult probe =
      RunProcess({"/usr/bin/ffprobe", "-v", "error", "-count_packets", "-select_streams", "v:0", "-show_entries",
                  "stream=codec_name,pix_fmt,width,height,display_aspect_ratio,color_space,nb_read_packets", "-of",
                  "default=noprint_wrappers=1", video});
  EXPECT_EQ(probe.exit_status, 0) << probe.err;
  return probe.out;
}

// A lossy encoder moves most channel values by a few steps; a wrong frame, a blurring scaler or
// a colour matrix that the player does not expect moves many of them by more than 8.
void ExpectCloseTo(const std::vector<uint8_t>& decoded, const std::vector<uint8_t>& expected, double far_share_limit) {
  ASSERT_EQ(decoded.size(), expected.size());
  double sum = 0;
  size_t far = 0;
  for (size_t i = 0; i < decoded.size(); ++i) {
    const int error = std::abs(decoded[i] - expected[i]);
    sum += error;
    far += error > 8 ? 1 : 0;
  }
  const double mean = sum / static_cast<double>(decoded.size());
  const double far_share = static_cast<double>(far) / static_cast<double>(decoded.size());
  EXPECT_LT(mean, 2.0);
  EXPECT_LT(far_share, far_share_limit) << "mean error " << mean;
}

struct VideoCase {
  const char* name;
  const char* file;
  const char* size;  // --video-size, or nullptr for the default
  int width;
  int height;
  const char* codec;
  const char* pix_fmt;  // browsers play 4:2:0; .mkv keeps full colour
};

void PrintTo(const VideoCase& c, std::ostream* out) { *out << c.file << " (" << c.codec << ", " << c.pix_fmt << ")"; }

class VideoRecording : public testing::TestWithParam<VideoCase> {};

TEST_P(VideoRecording, ShowsEveryRefreshAtFourByThreeAsTheCapturesShowIt) {
  if (access("/usr/bin/ffmpeg", X_OK) != 0 || access("/usr/bin/ffprobe", X_OK) != 0) {
    GTEST_SKIP() << "ffmpeg and ffprobe are not installed: the video recording is not checked";
  }
  const VideoCase& c = GetParam();
  const std::string dir = MakeTempDir("record-video");
  const std::string video = dir + "/" + c.file;
  std::vector<std::string> argv = {INTRO_BINARY, "--headless", "--until",       "1.8",     "--record",
                                   video,        "--frames",   dir + "/frames", "--trace", dir + "/t"};
  if (c.size != nullptr) argv.insert(argv.end(), {"--video-size", c.size});
  const ProcessResult run = RunProcess(argv);
  ASSERT_EQ(run.exit_status, 124) << run.err;
  const size_t refreshes = ReadTrace(dir + "/t").size();
  const std::string probe = ProbeVideo(video);
  for (const std::string& line :
       {"codec_name=" + std::string(c.codec), "pix_fmt=" + std::string(c.pix_fmt), "width=" + std::to_string(c.width),
        "height=" + std::to_string(c.height), std::string("display_aspect_ratio=4:3"), std::string("color_space=bt709"),
        "nb_read_packets=" + std::to_string(refreshes)}) {
    EXPECT_NE(probe.find(line + "\n"), std::string::npos) << line << " in\n" << probe;
  }
  // The DOS prompt in text mode: flat, so hardly a value is far off unless a scaler blurred the
  // glyph edges. Then a title frame in mode 13h, where the encoder smooths the textured ground.
  const struct {
    int refresh;
    double far_share_limit;
  } checks[] = {{30, 0.0002}, {120, 0.04}};
  const std::vector<uint8_t> decoded = DecodeVideoFrames(video, checks[0].refresh, checks[1].refresh, dir);
  const size_t frame_bytes = static_cast<size_t>(c.width) * c.height * 3;
  ASSERT_EQ(decoded.size(), 2 * frame_bytes);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE("refresh " + std::to_string(checks[i].refresh));
    char name[32];
    std::snprintf(name, sizeof name, "/frames/%06d.png", checks[i].refresh);
    const auto begin = decoded.begin() + static_cast<std::ptrdiff_t>(i * frame_bytes);
    ExpectCloseTo(std::vector<uint8_t>(begin, begin + static_cast<std::ptrdiff_t>(frame_bytes)),
                  CaptureAtVideoSize(dir + name, c.width, c.height), checks[i].far_share_limit);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Containers, VideoRecording,
    testing::Values(VideoCase{"mp4", "run.mp4", nullptr, 1600, 1200, "h264", "yuv420p"},
                    VideoCase{"mkv", "run.mkv", "1280x800", 1280, 800, "h264", "yuv444p"},    // stored wide, shown 4:3
                    VideoCase{"webm", "run.webm", "1280x960", 1280, 960, "vp9", "yuv420p"}),  // whole display widths
    [](const testing::TestParamInfo<VideoCase>& info) { return std::string(info.param.name); });

// A capture as the crt look draws it filling a video of width x height.
std::vector<uint8_t> CaptureInCrt(const std::string& png, int width, int height) {
  const Frame& frame = CaptureAsFrame(png);
  std::vector<uint8_t> rgb;
  RgbPicture().DrawFilled(frame, Look::kCrt, width, height, rgb);
  return rgb;
}

// In crt ffmpeg gets every frame drawn at the stored size: the decoded frames are the look's
// lines (at 1600x1200 three rows to a line), not the canvas enlarged. In .mkv, whose 4:4:4
// colour keeps the lines' tints (4:2:0 smears them: README, "Looks"), at 4:3 and stored wide.
TEST(Recording, ACrtVideoHoldsTheLookDrawnAtItsStoredSize) {
  if (!HaveFfmpeg()) GTEST_SKIP() << kNoFfmpeg;
  const struct {
    const char* file;
    const char* size;
    int width, height;
    double far_share_limit;
  } cases[] = {{"crt.mkv", "1600x1200", 1600, 1200, 0.04}, {"wide.mkv", "1280x800", 1280, 800, 0.04}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string dir = MakeTempDir("record-crt");
    const std::string video = dir + "/" + c.file;
    const ProcessResult run =
        RunProcess({INTRO_BINARY, "--headless", "--until", "1.8", "--look", "crt", "--video-size", c.size, "--record",
                    video, "--frames", dir + "/frames", "--trace", dir + "/t"});
    ASSERT_EQ(run.exit_status, 124) << run.err;
    const std::string probe = ProbeVideo(video);
    for (const std::string& line :
         {"width=" + std::to_string(c.width), "height=" + std::to_string(c.height),
          std::string("display_aspect_ratio=4:3"), "nb_read_packets=" + std::to_string(ReadTrace(dir + "/t").size())}) {
      EXPECT_NE(probe.find(line + "\n"), std::string::npos) << line << " in\n" << probe;
    }
    // The DOS prompt, then a title frame in mode 13h.
    const int refreshes[] = {30, 120};
    const std::vector<uint8_t> decoded = DecodeVideoFrames(video, refreshes[0], refreshes[1], dir);
    const size_t frame_bytes = static_cast<size_t>(c.width) * c.height * 3;
    ASSERT_EQ(decoded.size(), 2 * frame_bytes);
    for (size_t i = 0; i < 2; ++i) {
      SCOPED_TRACE("refresh " + std::to_string(refreshes[i]));
      char name[32];
      std::snprintf(name, sizeof name, "/frames/%06d.png", refreshes[i]);
      const auto begin = decoded.begin() + static_cast<std::ptrdiff_t>(i * frame_bytes);
      ExpectCloseTo(std::vector<uint8_t>(begin, begin + static_cast<std::ptrdiff_t>(frame_bytes)),
                    CaptureInCrt(dir + name, c.width, c.height), c.far_share_limit);
    }
  }
}

// The far corners of --video-size still show at 4:3 in every container.
TEST(Recording, ExtremeStoredSizesShowAtFourByThree) {
  if (access("/usr/bin/ffmpeg", X_OK) != 0 || access("/usr/bin/ffprobe", X_OK) != 0) {
    GTEST_SKIP() << "ffmpeg and ffprobe are not installed: the video recording is not checked";
  }
  const std::string dir = MakeTempDir("record-extreme-sizes");
  const struct {
    const char* file;
    const char* size;
  } cases[] = {{"wide.webm", "3840x102"}, {"tall.webm", "160x2880"}, {"wide.mkv", "3840x100"},
               {"tall.mkv", "160x2880"},  {"wide.mp4", "3840x100"},  {"tall.mp4", "160x2880"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string video = dir + "/" + c.file;
    const ProcessResult run =
        RunProcess({FONTDEMO_BINARY, "--headless", "--until", "0.1", "--video-size", c.size, "--record", video});
    ASSERT_EQ(run.exit_status, 124) << run.err;
    const std::string probe = ProbeVideo(video);
    EXPECT_NE(probe.find("display_aspect_ratio=4:3\n"), std::string::npos) << probe;
  }
}

// A run that records ends with one line for it, naming the file once in quotes; what a
// terminal would act on in the name is escaped, so that the line stays one line as written.
TEST(Recording, ARunThatRecordsSaysSoInOneLineNamingTheFileOnce) {
  const std::string dir = MakeTempDir("record-announced");
  const struct {
    const char* file;
    const char* shown;
  } cases[] = {
      {"run.gif", "run.gif"},
      {"with space.GIF", "with space.GIF"},
      {"new\nline.gif", "new\\x0Aline.gif"},
      {"tab\there.mp4", "tab\\x09here.mp4"},
      {"red\x1B[31m.gif", "red\\x1B[31m.gif"},
      {"csi\xC2\x9B"
       "2J.gif",
       "csi\\u009B2J.gif"},
      {"fig.\xE2\x80\xAE"
       "fig.gif",
       "fig.\\u202Efig.gif"},
      {"latin\xFF.gif", "latin\\xFF.gif"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    const std::string path = dir + "/" + c.file;
    if (path.find(".mp4") != std::string::npos && access("/usr/bin/ffmpeg", X_OK) != 0) continue;
    const ProcessResult run =
        RunProcess({FONTDEMO_BINARY, "--headless", "--keys", "0.5:tap:space", "--until", "5", "--record", path});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "fontdemo: recorded \"" + dir + "/" + c.shown + "\"\n");
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
  }
}

TEST(Recording, WithoutFfmpegAVideoIsRefusedBeforeAnythingRuns) {
  const std::string dir = MakeTempDir("record-no-ffmpeg");
  const ProcessResult run = RunProcess({FONTDEMO_BINARY, "--headless", "--until", "1", "--record", dir + "/run.mkv"},
                                       60, {"PATH=" + dir + "/empty-path"});
  EXPECT_EQ(run.exit_status, 4);
  EXPECT_NE(run.err.find("needs ffmpeg"), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_TRUE(run.out.empty()) << "nothing ran";
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

// What comes first on PATH under the name ffmpeg and cannot run (a folder, a file without
// execute permission) is passed over, as a shell passes it over, for the real one after it.
TEST(Recording, ThePathSearchPassesOverWhatCannotRun) {
  if (!HaveFfmpeg()) GTEST_SKIP() << kNoFfmpeg;
  const std::string dir = MakeTempDir("record-path-search");
  std::filesystem::create_directories(dir + "/folder/ffmpeg");
  std::filesystem::create_directories(dir + "/plain");
  std::ofstream(dir + "/plain/ffmpeg") << "#!/bin/sh\nexit 1\n";
  std::filesystem::permissions(dir + "/plain/ffmpeg", std::filesystem::perms::owner_read);
  const ProcessResult run = RunProcess({FONTDEMO_BINARY, "--headless", "--until", "1", "--record", dir + "/run.mkv"},
                                       120, {"PATH=" + dir + "/folder:" + dir + "/plain:/usr/bin:/bin"});
  EXPECT_EQ(run.exit_status, 124) << run.err;
  EXPECT_EQ(run.err.find("Permission denied"), std::string::npos) << run.err;
  EXPECT_GT(VideoFrameCount(dir + "/run.mkv"), 0);
}

// An ffmpeg that reads every frame and ends with status 0 but writes nothing has failed.
TEST(Recording, AnFfmpegThatWritesNothingIsAFailedRecording) {
  const std::string dir = MakeTempDir("record-empty-ffmpeg");
  std::filesystem::create_directories(dir + "/bin");
  std::ofstream(dir + "/bin/ffmpeg") << "#!/bin/sh\ncat > /dev/null\nexit 0\n";
  std::filesystem::permissions(dir + "/bin/ffmpeg", std::filesystem::perms::owner_all);
  const ProcessResult run = RunProcess({FONTDEMO_BINARY, "--headless", "--until", "1", "--record", dir + "/run.mp4"},
                                       120, {"PATH=" + dir + "/bin:/usr/bin:/bin"});
  EXPECT_EQ(run.exit_status, 4) << run.err;
  EXPECT_NE(run.err.find("fontdemo: ffmpeg could not write \"" + dir +
                         "/run.mp4\": it ended without error but wrote nothing\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("recorded"), std::string::npos) << run.err;
  EXPECT_EQ(FileNamesIn(dir), std::set<std::string>{"bin"});
}

// A .webm gives its display size in whole pixels: a height that 4:3 does not divide into a
// whole width is refused before anything runs, rather than shown at 133:100.
TEST(Recording, AWebmSizeThatCannotShowAtFourByThreeIsAUsageError) {
  const std::string dir = MakeTempDir("record-webm-size");
  const struct {
    const char* size;
    const char* nearest;
  } cases[] = {{"3840x100", "(3840x102)"}, {"322x200", "(322x198 or 322x204)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const ProcessResult run = RunProcess(
        {FONTDEMO_BINARY, "--headless", "--until", "1", "--video-size", c.size, "--record", dir + "/run.webm"});
    EXPECT_EQ(run.exit_status, 2) << run.err;
    EXPECT_EQ(run.err, std::string("fontdemo: --video-size ") + c.size +
                           " cannot be shown at 4:3 in a .webm, which gives its display size in whole pixels: its "
                           "height must be a multiple of 6 " +
                           c.nearest + "\n");
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

struct BadPath {
  std::vector<std::string> arguments;
  const char* message;
  int status;  // 2: refused as usage before anything is opened; 4: the output cannot be written
};

// Each run ends with its status and one line before anything is written, and leaves no file.
void ExpectEachRefused(const std::string& dir, const std::vector<BadPath>& cases) {
  for (const BadPath& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    std::vector<std::string> argv = {FONTDEMO_BINARY, "--headless", "--until", "1"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const ProcessResult run = RunProcess(argv);
    EXPECT_EQ(run.exit_status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    EXPECT_TRUE(entry.is_directory()) << "left behind: " << entry.path();
  }
}

TEST(Recording, BadOutputPathsFailClearlyAndLeaveNoPartialFile) {
  const std::string dir = MakeTempDir("record-bad-paths");
  ExpectEachRefused(dir, {
                             {{"--record", dir + "/missing/run.gif"}, "cannot write", 4},
                             {{"--record", dir + "/run.avi"}, ".gif, .mp4, .webm or .mkv", 2},
                             {{"--screenshot", "0.5:" + dir + "/missing/shot.png"}, "cannot write", 4},
                         });
}

TEST(Recording, ReadOnlyOutputPathsFailClearlyAndLeaveNoPartialFile) {
  const std::string dir = MakeTempDir("record-read-only");
  std::filesystem::create_directories(dir + "/read-only");
  std::filesystem::permissions(dir + "/read-only",
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  if (access((dir + "/read-only").c_str(), W_OK) == 0) GTEST_SKIP() << kRootIgnoresPermissions;
  ExpectEachRefused(dir, {
                             {{"--record", dir + "/read-only/run.gif"}, "cannot write", 4},
                             {{"--frames", dir + "/read-only/frames"}, "cannot create", 4},
                         });
}

}  // namespace

namespace {

// A recording that gets no frame is no recording: the run says so in one line and ends with
// status 4, and a file already at the path stays as it was (no empty GIF, no video without
// a video stream in its place).
TEST(Recording, ARecordingWithoutAFrameIsAnErrorAndLeavesNoFile) {
  const struct {
    const char* file;
    std::vector<std::string> arguments;
    const char* line;
  } cases[] = {
      {"late.gif",
       {"--until", "3", "--record-start", "10"},
       ": the run ended at 3.000 s, before --record-start 10.000 s"},
      {"late.mp4",
       {"--until", "3", "--record-start", "10"},
       ": the run ended at 3.000 s, before --record-start 10.000 s"},
      {"after-exit.gif", {"--keys", "1:tap:space", "--record-start", "30"}, ": the run ended at 1."},
  };
  std::string left_out;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    if (std::string(c.file).find(".mp4") != std::string::npos && access("/usr/bin/ffmpeg", X_OK) != 0) {
      left_out += std::string(left_out.empty() ? "" : ", ") + c.file;
      continue;
    }
    const std::string dir = MakeTempDir("record-empty");
    const std::string path = dir + "/" + c.file;
    std::ofstream(path) << "an earlier recording";
    std::vector<std::string> argv = {FONTDEMO_BINARY, "--headless", "--record", path};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const ProcessResult run = RunProcess(argv);
    EXPECT_EQ(run.exit_status, 4) << run.err;
    EXPECT_EQ(run.err.find("recorded"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("fontdemo: no recording \"" + path + "\"" + c.line), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    std::ifstream kept(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()),
              "an earlier recording");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
  }
  if (!left_out.empty()) GTEST_SKIP() << left_out << " not checked: there is no /usr/bin/ffmpeg";
}

}  // namespace
