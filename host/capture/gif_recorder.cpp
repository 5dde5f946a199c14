// Animated GIF recording through giflib.
//
// The canvas is 640x400 (see display_canvas.h), or 320x200 at scale 1 for small files. GIF delays count in 1/100 s and
// browsers stretch delays below 2/100 s, so a frame is written only when the picture changed and at least 2/100 s have
// passed since the last one written: a moving scene records every second refresh, about 35 frames a second, and the
// delays (3, 3, 2, 3, ...) keep the 70 Hz clock. Each frame carries the DAC as its palette; when the palette is
// unchanged only the rectangle of changed pixels is stored.
#include <gif_lib.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "host/capture/capture.h"
#include "host/capture/display_canvas.h"
#include "host/capture/recording.h"
#include "host/shared/printable_text.h"

namespace {

constexpr uint64_t kTickNs = 10000000;  // GIF's 1/100 s
constexpr uint64_t kMinimumDelayTicks = 2;

struct Rectangle {
  int left = 0, top = 0, width = 0, height = 0;
};

// giflib's writes go to the OutputFile, which keeps the system's reason for a failure.
int WriteToOutput(GifFileType* gif, const GifByteType* data, int size) {
  return static_cast<OutputFile*>(gif->UserData)->Write(data, static_cast<size_t>(size)) ? size : 0;
}

class GifRecorder final : public Recorder {
 public:
  GifRecorder(OutputFile file, int scale)
      : file_(std::move(file)),
        width_(scale == 1 ? kCanvasWidth / 2 : kCanvasWidth),
        height_(scale == 1 ? kCanvasHeight / 2 : kCanvasHeight) {}
  ~GifRecorder() override { Abandon(); }

  bool Start(std::string& error) {
    int code = 0;
    gif_ = EGifOpen(&file_, WriteToOutput, &code);
    if (gif_ == nullptr) {
      error = "cannot write " + QuotedText(file_.path()) + ": " + GifErrorString(code);
      return false;
    }
    if (!WriteHeader()) {
      error = WriteError();
      return false;
    }
    return true;
  }

  bool AddFrame(const Frame& frame, std::string& error) override {
    if (!started_) {
      first_ns_ = frame.time_ns;
      started_ = true;
    }
    const uint64_t tick = Tick(frame.time_ns);
    if (has_pending_ && tick < pending_tick_ + kMinimumDelayTicks) return true;
    if (width_ == kCanvasWidth) {
      FrameToCanvas(frame, canvas_);
    } else {
      FrameToHalfCanvas(frame, canvas_);
    }
    const bool same_palette = has_pending_ && std::equal(frame.dac, frame.dac + 768, pending_palette_.begin());
    if (has_pending_ && same_palette && canvas_ == pending_canvas_) return true;
    if (has_pending_ && !WritePending(tick - pending_tick_, error)) return false;
    pending_canvas_.swap(canvas_);
    pending_palette_.assign(frame.dac, frame.dac + 768);
    pending_tick_ = tick;
    has_pending_ = true;
    return true;
  }

  bool Finish(uint64_t end_ns, std::string& error) override {
    if (gif_ == nullptr) return false;
    if (!has_pending_) {
      Abandon();
      error = "no picture to record in " + file_.path();
      return false;
    }
    const uint64_t end_tick = Tick(end_ns);
    const uint64_t delay =
        end_tick > pending_tick_ + kMinimumDelayTicks ? end_tick - pending_tick_ : kMinimumDelayTicks;
    if (!WritePending(delay, error)) {
      Abandon();
      return false;
    }
    int code = 0;
    const int closed = EGifCloseFile(gif_, &code);
    gif_ = nullptr;
    if (closed != GIF_OK) {
      error = file_.error().empty() ? "cannot write " + QuotedText(file_.path()) + ": " + GifErrorString(code)
                                    : file_.error();
      file_.Discard();
      return false;
    }
    if (!file_.Commit()) {
      error = file_.error();
      return false;
    }
    return true;
  }

  void Abandon() override {
    if (gif_ != nullptr) {
      int code = 0;
      EGifCloseFile(gif_, &code);
      gif_ = nullptr;
    }
    file_.Discard();
  }

  bool HasFrames() const override { return has_pending_; }

 private:
  uint64_t Tick(uint64_t time_ns) const { return (time_ns - first_ns_ + kTickNs / 2) / kTickNs; }

  bool WriteHeader() {
    EGifSetGifVersion(gif_, true);
    if (EGifPutScreenDesc(gif_, width_, height_, 8, 0, nullptr) != GIF_OK) return false;
    // Loop forever (the NETSCAPE2.0 application extension).
    static const uint8_t kLoopForever[3] = {1, 0, 0};
    return EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_OK &&
           EGifPutExtensionBlock(gif_, 3, kLoopForever) == GIF_OK && EGifPutExtensionTrailer(gif_) == GIF_OK;
  }

  // The rectangle in which the pending frame differs from the one written before it.
  Rectangle ChangedRectangle() const {
    if (written_canvas_.empty() || pending_palette_ != written_palette_) return {0, 0, width_, height_};
    int left = width_, right = -1, top = height_, bottom = -1;
    for (int y = 0; y < height_; ++y) {
      const uint8_t* a = &pending_canvas_[static_cast<size_t>(y) * width_];
      const uint8_t* b = &written_canvas_[static_cast<size_t>(y) * width_];
      for (int x = 0; x < width_; ++x) {
        if (a[x] == b[x]) continue;
        if (x < left) left = x;
        if (x > right) right = x;
        if (y < top) top = y;
        bottom = y;
      }
    }
    if (right < 0) return {0, 0, 1, 1};  // the same picture: one pixel carries the delay
    return {left, top, right - left + 1, bottom - top + 1};
  }

  bool WritePending(uint64_t delay_ticks, std::string& error) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = static_cast<int>(delay_ticks > 65535 ? 65535 : delay_ticks);
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i) {
      colours[i] = {DacTo8Bit(pending_palette_[i * 3]), DacTo8Bit(pending_palette_[i * 3 + 1]),
                    DacTo8Bit(pending_palette_[i * 3 + 2])};
    }
    ColorMapObject* map = GifMakeMapObject(256, colours);
    const Rectangle r = ChangedRectangle();
    bool ok = map != nullptr &&
              EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_OK &&
              EGifPutImageDesc(gif_, r.left, r.top, r.width, r.height, false, map) == GIF_OK;
    for (int y = r.top; ok && y < r.top + r.height; ++y) {
      ok = EGifPutLine(gif_, &pending_canvas_[static_cast<size_t>(y) * width_ + r.left], r.width) == GIF_OK;
    }
    GifFreeMapObject(map);
    if (!ok) {
      error = WriteError();
      return false;
    }
    written_canvas_ = pending_canvas_;
    written_palette_ = pending_palette_;
    // Each frame reaches the file when it is written: a full disk shows at once.
    if (!file_.Flush()) {
      error = file_.error();
      return false;
    }
    return true;
  }

  // The system's reason when the file refused the bytes, else giflib's.
  std::string WriteError() const {
    return file_.error().empty() ? "cannot write " + QuotedText(file_.path()) + ": " + GifErrorString(gif_->Error)
                                 : file_.error();
  }

  OutputFile file_;
  GifFileType* gif_ = nullptr;
  int width_;
  int height_;
  bool started_ = false;
  uint64_t first_ns_ = 0;
  std::vector<uint8_t> canvas_;
  bool has_pending_ = false;
  std::vector<uint8_t> pending_canvas_, pending_palette_;
  uint64_t pending_tick_ = 0;
  std::vector<uint8_t> written_canvas_, written_palette_;
};

}  // namespace

std::unique_ptr<Recorder> OpenGifRecorder(OutputFile file, int scale, std::string& error) {
  auto recorder = std::make_unique<GifRecorder>(std::move(file), scale);
  if (!recorder->Start(error)) return nullptr;
  return recorder;
}
