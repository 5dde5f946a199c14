// The choice of recorder by file extension.
#include "host/capture/recording.h"

#include <algorithm>
#include <cctype>

#include "host/shared/printable_text.h"

// Picks and opens the recorder that fits a path's extension, and wraps it when recording is to
// start later than time zero. The extension is taken in lower case, so matching ignores case.
// Failures to open return null with the reason in `error`, while the check of a video's size
// returns its complaint as text.
std::unique_ptr<Recorder> OpenVideoRecorder(const std::string& path, const std::string& extension,
                                            const RecordSettings& settings, std::string& error);

namespace {

// Leaves out the refreshes before the start; the recording's clock starts at its first frame.
class DelayedRecorder final : public Recorder {
 public:
  DelayedRecorder(std::unique_ptr<Recorder> inner, uint64_t start_ns) : inner_(std::move(inner)), start_ns_(start_ns) {}
  bool AddFrame(const Frame& frame, std::string& error) override {
    // A skipped refresh counts as success, so the caller carries on. The bound is inclusive: with
    // a start of 1000, time 999 is dropped and 1000 is recorded.
    return frame.time_ns < start_ns_ || inner_->AddFrame(frame, error);
  }
  bool Finish(uint64_t end_ns, std::string& error) override { return inner_->Finish(end_ns, error); }
  void Abandon() override { inner_->Abandon(); }
  bool HasFrames() const override { return inner_->HasFrames(); }

 private:
  std::unique_ptr<Recorder> inner_;
  uint64_t start_ns_;
};

std::unique_ptr<Recorder> OpenByExtension(const std::string& path, const RecordSettings& settings, std::string& error) {
  const std::string extension = RecordingExtension(path);
  // The GIF recorder takes over an output opened here, whereas the video branch passes on only the
  // path.
  if (extension == ".gif") {
    OutputFile file;
    if (!file.Open(path)) {
      error = file.error();
      return nullptr;
    }
    return OpenGifRecorder(std::move(file), settings.gif_scale, error);
  }
  if (IsRecordingExtension(extension)) {
    return OpenVideoRecorder(path, extension, settings, error);
  }
  error = "cannot record " + QuotedText(path) + ": the file name must end in " + kRecordingKinds;
  return nullptr;
}

}  // namespace

std::string RecordingExtension(const std::string& path) {
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  // A dot before the last slash belongs to a folder: "run.1/out" has no extension, while
  // "run.1/out.GIF" gives ".gif".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string extension = path.substr(dot);
  // The unsigned char parameter matters, because std::tolower is undefined for negative values
  // other than EOF.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

bool IsRecordingExtension(const std::string& extension) {
  return extension == ".gif" || extension == ".mp4" || extension == ".webm" || extension == ".mkv";
}

std::unique_ptr<Recorder> OpenRecorder(const std::string& path, const RecordSettings& settings, std::string& error) {
  std::unique_ptr<Recorder> recorder = OpenByExtension(path, settings, error);
  // A failed open passes through as null and must not be wrapped, since DelayedRecorder calls its
  // inner recorder unchecked.
  if (!recorder || settings.start_ns == 0) return recorder;
  return std::make_unique<DelayedRecorder>(std::move(recorder), settings.start_ns);
}

std::string RecordSizeProblem(const std::string& path, int video_width, int video_height) {
  // The 4:3 width, 4/3 of the height, is whole only for heights divisible by 3 (and even: 6).
  if (RecordingExtension(path) != ".webm" || video_height % 3 == 0) return "";
  // Integer division rounds down to a multiple of 6: height 500 suggests 498 and 504. A lower
  // suggestion under 100 is left out, so height 100 offers only 102, not 96.
  const int below = video_height / 6 * 6, above = below + 6;
  const std::string size = std::to_string(video_width) + "x";
  return "--video-size " + size + std::to_string(video_height) +
         " cannot be shown at 4:3 in a .webm, which gives its display size in whole pixels: its height must be a "
         "multiple of 6 (" +
         (below >= 100 ? size + std::to_string(below) + " or " : "") + size + std::to_string(above) + ")";
}
