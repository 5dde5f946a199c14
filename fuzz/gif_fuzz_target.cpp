// Fuzzes the GIF recorder with arbitrary runs of frames: text and graphics frames in any
// order, any pixels, changes of the DAC, any times in order, a start time and either
// scale. Decoded with giflib, the file holds exactly the pictures the recorder promises to
// keep (a frame is written when its picture or palette changed and at least 2/100 s passed
// since the last one written; it lasts until the next one, the last until the end of the
// recording), each with the frame's DAC widened to 8 bits as its colour table and, composited
// as a viewer shows it, the frame's canvas. After the recording the folder holds the GIF and
// nothing else.
#include <fuzzer/FuzzedDataProvider.h>
#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fuzz/scratch_folder.h"
#include "harness/test_files.h"
#include "host/capture/capture.h"
#include "host/capture/display_canvas.h"
#include "host/capture/recording.h"
#include "pc/model/emulated_pc.h"

namespace {

constexpr uint64_t kTickNs = 10000000;  // GIF delays count in 1/100 s
constexpr uint64_t kMinimumDelayTicks = 2;
constexpr int kMaxFrames = 5;

[[noreturn]] void Violation(const char* what, size_t picture) {
  std::fprintf(stderr, "violation: %s (picture %zu)\n", what, picture);
  std::abort();
}

struct Picture {
  std::vector<uint8_t> canvas;  // DAC indexes on the recording canvas
  std::vector<uint8_t> dac;     // 6-bit
  uint64_t tick = 0;
  uint64_t delay_ticks = 0;
};

// The pictures the recorder promises to keep of `frames` (all recorded) ending at `end_ns`.
std::vector<Picture> ExpectedPictures(const std::vector<Frame*>& frames, int scale, uint64_t end_ns) {
  std::vector<Picture> kept;
  if (frames.empty()) return kept;
  const uint64_t first_ns = frames.front()->time_ns;
  const auto tick = [first_ns](uint64_t time_ns) { return (time_ns - first_ns + kTickNs / 2) / kTickNs; };
  Picture pending;
  bool has_pending = false;
  for (const Frame* frame : frames) {
    const uint64_t t = tick(frame->time_ns);
    if (has_pending && t < pending.tick + kMinimumDelayTicks) continue;
    Picture next;
    if (scale == 1) {
      FrameToHalfCanvas(*frame, next.canvas);
    } else {
      FrameToCanvas(*frame, next.canvas);
    }
    next.dac.assign(frame->dac, frame->dac + 768);
    next.tick = t;
    if (has_pending && next.canvas == pending.canvas && next.dac == pending.dac) continue;
    if (has_pending) {
      pending.delay_ticks = t - pending.tick;
      kept.push_back(pending);
    }
    pending = next;
    has_pending = true;
  }
  const uint64_t end_tick = tick(end_ns);
  pending.delay_ticks = end_tick > pending.tick + kMinimumDelayTicks ? end_tick - pending.tick : kMinimumDelayTicks;
  kept.push_back(pending);
  return kept;
}

void CheckGif(const std::string& path, int width, int height, const std::vector<Picture>& expected) {
  int code = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
  if (gif == nullptr) Violation("the GIF does not open", 0);
  if (DGifSlurp(gif) != GIF_OK) Violation("the GIF does not decode", 0);
  if (gif->SWidth != width || gif->SHeight != height) Violation("the GIF has the wrong size", 0);
  if (static_cast<size_t>(gif->ImageCount) != expected.size()) Violation("the GIF holds another number of pictures", 0);
  // A viewer keeps what lies outside a picture's rectangle in the colours it was shown in:
  // the indexes composited here show the same colours as long as a picture that does not
  // cover the canvas keeps the colour table of the one before.
  std::vector<uint8_t> shown(static_cast<size_t>(width) * height, 0);
  const ColorMapObject* previous_map = nullptr;
  for (size_t i = 0; i < expected.size(); ++i) {
    const SavedImage& image = gif->SavedImages[i];
    const GifImageDesc& d = image.ImageDesc;
    const ColorMapObject* map = d.ColorMap;
    if (map == nullptr || map->ColorCount != 256) Violation("a picture without its own 256 colours", i);
    const Picture& want = expected[i];
    for (int c = 0; c < 256; ++c) {
      const GifColorType colour = map->Colors[c];
      if (colour.Red != DacTo8Bit(want.dac[c * 3]) || colour.Green != DacTo8Bit(want.dac[c * 3 + 1]) ||
          colour.Blue != DacTo8Bit(want.dac[c * 3 + 2])) {
        Violation("a colour table that is not the DAC", i);
      }
    }
    if (d.Left < 0 || d.Top < 0 || d.Width < 1 || d.Height < 1 || d.Left + d.Width > width ||
        d.Top + d.Height > height) {
      Violation("a picture outside the canvas", i);
    }
    const bool covers = d.Width == width && d.Height == height;
    if (i == 0 && !covers) Violation("the first picture does not cover the canvas", i);
    if (!covers && !std::equal(map->Colors, map->Colors + 256, previous_map->Colors,
                               [](const GifColorType& a, const GifColorType& b) {
                                 return a.Red == b.Red && a.Green == b.Green && a.Blue == b.Blue;
                               })) {
      Violation("a part of the canvas left in the colours of the picture before", i);
    }
    previous_map = map;
    for (int y = 0; y < d.Height; ++y) {
      const uint8_t* row = image.RasterBits + static_cast<size_t>(y) * d.Width;
      std::copy(row, row + d.Width, &shown[static_cast<size_t>(d.Top + y) * width + d.Left]);
    }
    if (shown != want.canvas) Violation("the picture shown is not the frame's", i);
    GraphicsControlBlock control{};
    if (DGifSavedExtensionToGCB(gif, static_cast<int>(i), &control) != GIF_OK)
      Violation("a picture without a delay", i);
    if (static_cast<uint64_t>(control.DelayTime) != std::min<uint64_t>(want.delay_ticks, 65535)) {
      Violation("a picture lasts another time", i);
    }
  }
  DGifCloseFile(gif, &code);
}

// Changes a few rectangles of the picture and a few DAC entries.
void Change(FuzzedDataProvider& input, Frame& frame) {
  for (int n = input.ConsumeIntegralInRange(0, 3); n > 0; --n) {
    const int left = input.ConsumeIntegralInRange(0, frame.width - 1);
    const int top = input.ConsumeIntegralInRange(0, frame.height - 1);
    const int right = input.ConsumeIntegralInRange(left, frame.width - 1);
    const int bottom = input.ConsumeIntegralInRange(top, frame.height - 1);
    const uint8_t value = input.ConsumeIntegral<uint8_t>();
    for (int y = top; y <= bottom; ++y)
      std::fill(&frame.pixels[y * frame.width + left], &frame.pixels[y * frame.width + right + 1], value);
  }
  for (int n = input.ConsumeIntegralInRange(0, 2); n > 0; --n) {
    const int entry = input.ConsumeIntegral<uint8_t>();
    for (int c = 0; c < 3; ++c) frame.dac[entry * 3 + c] = input.ConsumeIntegral<uint8_t>() & 0x3F;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Frame frames[kMaxFrames];
  FuzzedDataProvider input(data, size);
  const int scale = input.ConsumeBool() ? 1 : 2;
  const int count = input.ConsumeIntegralInRange(1, kMaxFrames);
  // The first frame: a pattern of up to 64 bytes over the picture, a DAC from the input.
  Frame& first = frames[0];
  first.mode = input.ConsumeBool() ? 0x13 : 0x03;
  first.width = first.mode == 0x13 ? 320 : 720;
  first.height = first.mode == 0x13 ? 200 : 400;
  first.time_ns = input.ConsumeIntegral<uint32_t>();
  const std::vector<uint8_t> pattern = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange(0, 64));
  for (size_t i = 0; i < sizeof first.pixels; ++i)
    first.pixels[i] = pattern.empty() ? 0 : pattern[(i + i / 719) % pattern.size()];
  const std::vector<uint8_t> dac = input.ConsumeBytes<uint8_t>(768);
  for (size_t i = 0; i < sizeof first.dac; ++i) first.dac[i] = dac.empty() ? 0 : dac[i % dac.size()] & 0x3F;
  Change(input, first);
  for (int f = 1; f < count; ++f) {
    Frame& frame = frames[f];
    frame = frames[f - 1];
    if (input.ConsumeIntegralInRange(0, 3) == 0) {  // a mode change keeps the memory, shown in the other size
      frame.mode = frame.mode == 0x13 ? 0x03 : 0x13;
      frame.width = frame.mode == 0x13 ? 320 : 720;
      frame.height = frame.mode == 0x13 ? 200 : 400;
    }
    frame.time_ns += input.ConsumeIntegralInRange<uint64_t>(0, 300000000);
    Change(input, frame);
  }
  RecordSettings settings;
  settings.gif_scale = scale;
  const int first_recorded = input.ConsumeIntegralInRange(0, count - 1);
  settings.start_ns = frames[first_recorded].time_ns;
  const uint64_t end_ns = frames[count - 1].time_ns + input.ConsumeIntegralInRange<uint64_t>(0, 500000000);

  const std::string path = ScratchFolder() + "/run.gif";
  std::string error;
  std::unique_ptr<Recorder> recorder = OpenRecorder(path, settings, error);
  if (!recorder) Violation(("the recorder does not open: " + error).c_str(), 0);
  std::vector<Frame*> recorded;
  for (int f = 0; f < count; ++f) {
    if (!recorder->AddFrame(frames[f], error))
      Violation(("a frame not added: " + error).c_str(), static_cast<size_t>(f));
    if (frames[f].time_ns >= settings.start_ns) recorded.push_back(&frames[f]);
  }
  if (!recorder->Finish(end_ns, error)) Violation(("the recording not finished: " + error).c_str(), 0);
  recorder.reset();
  if (FileNamesIn(ScratchFolder()) != std::set<std::string>{"run.gif"})
    Violation("the folder holds other files than the GIF", 0);
  const int width = scale == 1 ? kCanvasWidth / 2 : kCanvasWidth;
  const int height = scale == 1 ? kCanvasHeight / 2 : kCanvasHeight;
  CheckGif(path, width, height, ExpectedPictures(recorded, scale, end_ns));
  std::remove(path.c_str());
  return 0;
}
