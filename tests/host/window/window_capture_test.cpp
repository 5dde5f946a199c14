// Screenshots into the capture folder: the indexed picture and the view's RGB picture in the
// look and size given, both decoded and compared with the frame, and no file left by a
// failed one.
#include "host/window/window_capture.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "harness/test_files.h"
#include "host/capture/capture.h"
#include "host/capture/png_file.h"
#include "host/files_and_signals/output_file.h"
#include "host/look/view_picture.h"
#include "host/shared/dac_colour.h"
#include "tests/support/run_process.h"

namespace {

namespace fs = std::filesystem;

std::unique_ptr<Frame> TestFrame() {
  auto frame = std::make_unique<Frame>();
  frame->mode = 0x13;
  frame->width = 320;
  frame->height = 200;
  for (int i = 0; i < 320 * 200; ++i) frame->pixels[i] = static_cast<uint8_t>((i % 320) ^ (i / 320 * 7));
  for (int i = 0; i < 768; ++i) frame->dac[i] = static_cast<uint8_t>((i * 5) & 0x3F);
  return frame;
}

// In sharp at 1600x1200 the RGB picture is mode 13h's 5 x 6 blocks, as before the looks.
TEST(WriteScreenshot, WritesTheIndexedPictureAndTheViewInItsLookAndSize) {
  const std::string dir = MakeTempDir("screenshot") + "/capture";
  const std::unique_ptr<Frame> frame = TestFrame();
  CaptureNames names;
  std::string error;
  ASSERT_TRUE(WriteScreenshot(CaptureFolder(dir, "fontdemo"), *frame, Look::kSharp, 1600, 1200, names, error)) << error;
  EXPECT_EQ(names.paths, (std::vector<std::string>{dir + "/fontdemo-0001.png", dir + "/fontdemo-0001-4x3.png"}));

  IndexedImage indexed;
  ASSERT_TRUE(ReadIndexedPng(names.paths[0], indexed, error)) << error;
  const IndexedImage expected = FrameToImage(*frame);
  EXPECT_EQ(indexed.width, 320);
  EXPECT_EQ(indexed.height, 200);
  EXPECT_TRUE(indexed.pixels == expected.pixels);
  EXPECT_TRUE(indexed.palette == expected.palette);

  RgbImage rgb;
  ASSERT_TRUE(ReadRgbPng(names.paths[1], rgb, error)) << error;
  ASSERT_EQ(rgb.width, 1600);
  ASSERT_EQ(rgb.height, 1200);
  std::vector<uint8_t> blocks;  // each pixel of the frame a 5 x 6 block in its DAC colour
  for (int y = 0; y < 1200; ++y) {
    for (int x = 0; x < 1600; ++x) {
      const uint8_t* dac = frame->dac + frame->pixels[(y / 6) * 320 + x / 5] * 3;
      for (int c = 0; c < 3; ++c) blocks.push_back(DacTo8Bit(dac[c]));
    }
  }
  EXPECT_TRUE(rgb.rgb == blocks);
  EXPECT_EQ(FileNamesIn(dir), (std::set<std::string>{"fontdemo-0001.png", "fontdemo-0001-4x3.png"}));

  // Another size and look reach the file.
  ASSERT_TRUE(WriteScreenshot(CaptureFolder(dir, "fontdemo"), *frame, Look::kCrt, 1000, 600, names, error)) << error;
  ASSERT_TRUE(ReadRgbPng(names.paths[1], rgb, error)) << error;
  EXPECT_EQ(rgb.width, 1000);
  EXPECT_EQ(rgb.height, 600);
  std::vector<uint8_t> sharp;
  RgbPicture().DrawView(*frame, Look::kSharp, 1000, 600, sharp);
  EXPECT_FALSE(rgb.rgb == sharp) << "drawn in crt, not sharp";
}

TEST(WriteScreenshot, TheNextShotTakesTheNextNumber) {
  const std::string dir = MakeTempDir("screenshot-next");
  const std::unique_ptr<Frame> frame = TestFrame();
  const CaptureFolder folder(dir, "intro");
  CaptureNames first, second;
  std::string error;
  ASSERT_TRUE(WriteScreenshot(folder, *frame, Look::kSharp, 1600, 1200, first, error)) << error;
  frame->pixels[0] ^= 1;
  ASSERT_TRUE(WriteScreenshot(folder, *frame, Look::kSharp, 1600, 1200, second, error)) << error;
  EXPECT_EQ(second.paths[0], dir + "/intro-0002.png");
  IndexedImage image;
  ASSERT_TRUE(ReadIndexedPng(first.paths[0], image, error)) << error;
  EXPECT_EQ(image.pixels[0], frame->pixels[0] ^ 1) << "the first shot is as it was";
}

// The second file cannot be written (it is larger than the file size limit the first fits
// under): the first, already written, goes again, and so do both reserved names. The line
// gives the system's reason.
TEST(WriteScreenshot, AFailedShotLeavesNoFileAndSaysWhy) {
  const std::string dir = MakeTempDir("screenshot-fails");
  const std::unique_ptr<Frame> frame = TestFrame();
  std::string error;
  ASSERT_TRUE(WriteIndexedPng(dir + "/size-probe.png", FrameToImage(*frame), error)) << error;
  const auto indexed_bytes = static_cast<rlim_t>(fs::file_size(dir + "/size-probe.png"));
  fs::remove(dir + "/size-probe.png");

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  void (*saved_handler)(int) = signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG
  rlimit limit = saved;
  limit.rlim_cur = indexed_bytes + 1;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  CaptureNames names;
  const bool written = WriteScreenshot(CaptureFolder(dir, "intro"), *frame, Look::kCrt, 1600, 1200, names, error);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, saved_handler);

  EXPECT_FALSE(written);
  EXPECT_NE(error.find("intro-0001-4x3.png\": " + std::string(std::strerror(EFBIG))), std::string::npos) << error;
  EXPECT_TRUE(FileNamesIn(dir).empty()) << "left behind: " << *FileNamesIn(dir).begin();
}

// Someone put a link in place of a reserved name: it is not followed, and what it leads
// to stays as it was.
TEST(WriteScreenshot, AReservedNameReplacedByALinkIsNotFollowed) {
  const std::string dir = MakeTempDir("screenshot-replaced");
  std::ofstream(dir + "/victim") << "keep";
  CaptureNames names;
  std::string error;
  ASSERT_TRUE(CaptureFolder(dir, "intro").Reserve(kScreenshotSuffixes, names, error)) << error;
  fs::remove(names.paths[0]);
  fs::create_symlink(dir + "/victim", names.paths[0]);
  OutputFile file;
  EXPECT_FALSE(OpenReservedCapture(names, 0, file));
  EXPECT_NE(file.error().find("replaced"), std::string::npos) << file.error();
  EXPECT_EQ(ReadFileBytes(dir + "/victim"), "keep");
}

TEST(WriteScreenshot, AnUnwritableFolderGivesTheReason) {
  const std::string dir = MakeTempDir("screenshot-unwritable");
  std::ofstream(dir + "/file") << "x";
  const std::unique_ptr<Frame> frame = TestFrame();
  CaptureNames names;
  std::string error;
  EXPECT_FALSE(
      WriteScreenshot(CaptureFolder(dir + "/file/capture", "intro"), *frame, Look::kCrt, 1600, 1200, names, error));
  EXPECT_NE(error.find("file/capture"), std::string::npos) << error;
  EXPECT_EQ(FileNamesIn(dir), std::set<std::string>{"file"});
}

// RGB pixels that do not fill the picture are refused before libpng reads past them.
TEST(WriteRgbPng, PixelsThatDoNotFitThePictureAreRefusedAndLeaveNoFile) {
  const std::string dir = MakeTempDir("rgb_png");
  struct Case {
    int width, height;
    size_t bytes;
  };
  for (const Case& c : {Case{4, 2, 23}, Case{4, 2, 25}, Case{4, 2, 0}, Case{0, 2, 0}, Case{-1, 2, 6}}) {
    std::string error;
    EXPECT_FALSE(WriteRgbPng(dir + "/shot.png", c.width, c.height, std::vector<uint8_t>(c.bytes, 7), error))
        << c.width << "x" << c.height << " with " << c.bytes << " bytes";
    EXPECT_NE(error.find("bad image"), std::string::npos) << error;
    EXPECT_TRUE(FileNamesIn(dir).empty());
  }
  std::string error;
  ASSERT_TRUE(WriteRgbPng(dir + "/shot.png", 4, 2, std::vector<uint8_t>(24, 7), error)) << error;
  RgbImage read;
  ASSERT_TRUE(ReadRgbPng(dir + "/shot.png", read, error)) << error;
  EXPECT_EQ(read.rgb, std::vector<uint8_t>(24, 7));
}

}  // namespace
